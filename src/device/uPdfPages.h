#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>

/// What the reader needs to lay out an opened file before any page is drawn.
struct TPdfFacts
{
    /// Empty when the file opened; else the message for the user.
    QString Error;
    /// Each page's size in points (1/72 inch).
    QList<QSizeF> PageSizes;
    /// The document allows its text to be copied (a picture has no text).
    bool MayCopy = false;
    bool IsImage = false;
};

/// A hit of a search: the page and the places of the text on it, in points.
struct TPdfHits
{
    /// -1: the text is nowhere in the document.
    int Page = -1;
    QList<QRectF> Places;
};

/// Holds a PDF (or a picture, shown as a one-page document) in memory and renders its pages off the GUI
/// thread. All work on the document runs one job after another on a thread of this object's own, because a
/// poppler document must not be used by two threads at once; results come back by queued signals and are
/// dropped with this object. Only the pages last asked for are kept as pictures.
class TPdfPages : public QObject
{
    Q_OBJECT

public:
    explicit TPdfPages(QObject* AParent = nullptr);
    ~TPdfPages() override;

    /// Tells from the pages' sizes (points) the scale the first page will be shown at; 0: not known.
    using TFirstScaleProc = std::function<double(const QList<QSizeF>& APageSizes)>;

    /// Forgets the file shown so far and opens the bytes; Opened follows. The bytes stay in memory only. With
    /// AFirstScale the first page is drawn in the same job right after the file is read, and PageReady(0)
    /// follows Opened: it does not wait for the pages to be laid out and asked for first.
    void Open(const QByteArray& AData, bool AIsImage, TFirstScaleProc AFirstScale = {});
    [[nodiscard]] const TPdfFacts& Facts() const { return FFacts; }
    [[nodiscard]] bool IsOpen() const { return FFacts.Error.isEmpty() && !FFacts.PageSizes.isEmpty(); }

    /// The pages to hold at the scale (device pixels per point). Pages not named are dropped, together with
    /// their jobs that have not started; missing pictures of the first ADrawn pages (-1: all) are rendered and
    /// announced by PageReady. The other pages keep what they have until they are asked for again.
    void Want(const QList<int>& APages, double AScale, qsizetype ADrawn = -1);
    /// The picture of the page, possibly of an older scale; null when there is none.
    [[nodiscard]] QImage Picture(int APage) const;
    /// The page's picture is there at the scale.
    [[nodiscard]] bool HasPicture(int APage, double AScale) const;
    /// Bytes of all pictures held.
    [[nodiscard]] qint64 HeldBytes() const;
    [[nodiscard]] int HeldPages() const { return static_cast<int>(FPictures.size()); }
    /// Pictures drawn for the file opened last, also those no longer wanted when they were done.
    [[nodiscard]] int RenderedPictures() const { return FRendered; }
    /// No job is under way.
    [[nodiscard]] bool Idle() const { return FPool.activeThreadCount() == 0; }

    /// Looks for the text page by page, starting at APage and going forward or back around the document;
    /// Found follows.
    void Find(const QString& AText, int APage, bool AForward);
    /// Reads the text within the area of the page (points; a null area: the whole page); TextRead follows.
    void ReadText(int APage, const QRectF& AArea);

signals:
    void Opened();
    void PageReady(int APage);
    void Found(const QString& AText, const TPdfHits& AHits);
    void TextRead(const QString& AText);

private:
    struct TShared;
    struct TPicture
    {
        QImage Image;
        double Scale = 0;
        /// The scale of the job under way for the page; 0: none.
        double Pending = 0;
    };

    /// What the job that opens a file hands back.
    struct TOpened
    {
        TPdfFacts Facts;
        QImage First;
        double Scale = 0;
    };

    void Render(int APage, double AScale);
    /// Runs on the worker: loads the file and reads its facts.
    static TPdfFacts OpenFile(TShared& AShared);
    /// Runs on the worker: the page's picture at the scale.
    static QImage RenderPage(const TShared& AShared, int APage, double AScale);

    std::shared_ptr<TShared> FShared;
    QThreadPool FPool;
    TPdfFacts FFacts;
    QHash<int, TPicture> FPictures;
    int FRendered = 0;
};
