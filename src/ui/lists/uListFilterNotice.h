#pragma once

#include <QLabel>

class QAbstractScrollArea;

/// The line a list shows in its empty area when the typed words match none of its rows.
class TListFilterNotice : public QLabel
{
    Q_OBJECT

public:
    explicit TListFilterNotice(QAbstractScrollArea* AList);

    /// Shows "Keine Treffer für „…“" for the typed text; an empty text hides the line.
    void ShowNoHit(const QString& ATyped);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void FitToList();

    QWidget* FViewport;
};
