#include "widgets/thumbnail_list.h"

#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QPixmap>

namespace pel {

void setUpThumbnailColumn(QListWidget* list, int thumbSize) {
    list->setIconSize(QSize(thumbSize, thumbSize));
    list->setViewMode(QListView::IconMode);
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(false);
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setWordWrap(true);
    list->setTextElideMode(Qt::ElideMiddle);
    list->setSpacing(2);
}

void setThumbnail(QListWidget* list, int row, const QImage& picture) {
    QListWidgetItem* item = list->item(row);
    if (!item) return;
    item->setIcon(QIcon(QPixmap::fromImage(picture)));
    // The icon view keeps the sizes it laid out with; a row that grew needs a new layout.
    list->doItemsLayout();
}

}  // namespace pel
