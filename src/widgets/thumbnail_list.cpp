#include "widgets/thumbnail_list.h"

#include <QListWidget>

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

}  // namespace pel
