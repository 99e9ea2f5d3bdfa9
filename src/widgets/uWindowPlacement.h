#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

/// How far each further window opened over the same place stands from the one before, right and down.
inline constexpr int cCascadeStep = 30;

/// Where a window goes: its frame (client size plus AFrame) centred over the owner's frame, moved on by a
/// cascade step while another window's frame already starts there, and kept inside the available area of
/// the screen, shrunk to it first where it is larger. Returns the frame's rectangle.
[[nodiscard]] QRect PlaceWindow(const QRect& AOwner, const QSize& AClientSize, const QMargins& AFrame,
                                const QRect& AAvailable, const QList<QPoint>& AOccupied);

/// Places the top-level window over its owner (or the screen when it has none) by PlaceWindow, away from the
/// windows given, on the owner's screen: resizes and moves it.
void PlaceOverOwner(QWidget* AWindow, const QWidget* AOwner, const QList<const QWidget*>& AOthers);
