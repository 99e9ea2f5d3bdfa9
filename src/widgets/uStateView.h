#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;
class TSpinner;

/// What a list or dialog shows in place of its content.
enum class TViewState
{
    /// The content itself; the state view is hidden.
    vsContent,
    /// A request runs: "Wird geladen…" with a spinner and "Abbrechen".
    vsLoading,
    /// A request has run for a while without an answer: "Der Server antwortet nicht." with "Erneut versuchen"
    /// and "Abbrechen".
    vsHung,
    /// The request failed or was cancelled: what happened, with "Erneut versuchen".
    vsFailed,
    /// There is nothing to show, and the text says why.
    vsEmpty,
};

/// Stands in place of the content of a list or dialog while it loads, has failed, waits on a server that
/// does not answer, or has nothing to show, so that the place the user looks at never shows old content or
/// a blank. The owner shows its content again (ShowContent) and reacts to the two requests of the buttons.
class TStateView : public QWidget
{
    Q_OBJECT

public:
    /// After this long without an answer a waiting place says that the server does not answer.
    static constexpr int cDefaultHungAfterMs = 15000;

    explicit TStateView(QWidget* AParent = nullptr);
    ~TStateView() override;

    void ShowLoading();
    /// The text says what happened and what to do; the detail (technical) stands in the tool tip.
    void ShowFailed(const QString& AText, const QString& ADetail = {});
    void ShowEmpty(const QString& AText);
    void ShowContent();

    [[nodiscard]] TViewState State() const { return FState; }
    [[nodiscard]] QString Text() const;
    /// For the windows' tests, which must not wait for a quarter of a minute.
    void SetHungAfterMs(int AMilliseconds);

signals:
    void RetryRequested();
    void CancelRequested();
    void StateChanged(TViewState AState);

protected:
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    void SetState(TViewState AState, const QString& AText, const QString& ADetail);
    void ShowHung();

    TViewState FState = TViewState::vsContent;
    TSpinner* FSpinner = nullptr;
    QLabel* FLabel = nullptr;
    QPushButton* FBtnRetry = nullptr;
    QPushButton* FBtnCancel = nullptr;
    QTimer* FHungTimer = nullptr;
};
