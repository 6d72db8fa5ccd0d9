#pragma once
// A list of thumbnails in one column, each name under its picture (the tabs' lists are narrow).

class QImage;
class QListWidget;

namespace pel {

void setUpThumbnailColumn(QListWidget* list, int thumbSize);
// Gives row `row` (when it exists) its picture, the rows below moving to make room: pictures
// come after their rows, as they are read.
void setThumbnail(QListWidget* list, int row, const QImage& picture);

}  // namespace pel
