#pragma once
// The status bar readout of the pixel under the pointer.

#include <QPointF>
#include <QString>

namespace pel {
class ImageView;
}

namespace pel::app {

struct Readout {
    enum class Action { Keep, Show, Clear };
    Action action = Action::Keep;
    QString text;
};

// How a tab reads its view: one intensity ("Stack", "SER"), intensity or R, G, B
// ("Mosa", processing, "Magnet"), or coordinates only from 0 ("Animation").
enum class ReadoutKind { Intensity, IntensityOrColour, FrameIntensity, CoordinatesOnly };

// The readout kind of a tab by its title; nothing for tabs without readout.
bool readoutKindForTab(const QString& tabTitle, ReadoutKind* kind);

// The readout for a pointer at `scenePos` over `view`. Outside the picture rectangle: Keep.
// Inside but past the last column or row: Clear. Else Show "x : X , y : Y , I : v" (counted
// from 1; values truncated toward zero), or "X : x ; Y : y" (from 0) for coordinates only.
Readout pointerReadout(ReadoutKind kind, const ImageView& view, QPointF scenePos);

}  // namespace pel::app
