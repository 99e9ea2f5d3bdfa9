#pragma once

#include <QLabel>

class QAbstractButton;

/// A number in a small round mark at the top right corner of a button: how many new things wait behind it.
/// Hidden at 0; it follows the button's size and takes no clicks, which so reach the button.
class TBadge : public QLabel
{
    Q_OBJECT

public:
    explicit TBadge(QAbstractButton* AButton);

    void SetCount(int ACount);
    [[nodiscard]] int Count() const { return FCount; }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void Place();

    QAbstractButton* FButton;
    int FCount = 0;
};
