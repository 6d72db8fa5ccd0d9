#pragma once
// A list of thumbnails in one column, each name under its picture (the tabs' lists are narrow).

class QListWidget;

namespace pel {

void setUpThumbnailColumn(QListWidget* list, int thumbSize);

}  // namespace pel
