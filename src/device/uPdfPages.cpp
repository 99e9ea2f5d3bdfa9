/*
 * Loads a PDF with poppler, or a picture through QImageReader, and draws its pages on a pool of
 * one thread. Each opened file gets a fresh TShared holding the bytes, the loaded document, a
 * cancel flag and the set of wanted pages. Every job captures the shared_ptr current when it
 * started; its continuation runs back on this object's thread and drops the result once a later
 * Open has replaced FShared. Want decides which pages are kept and calls Render for missing
 * pictures. Render marks the scale as pending in FPictures so the same page and scale are not
 * queued twice, and a job whose page is no longer wanted returns a null image without drawing.
 */
#include "uPdfPages.h"

#include "core/uSupport.h"

#include <QBuffer>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <poppler-qt6.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
// A picture is shown as if scanned at 96 dpi: at 100 % one pixel of it is one pixel of a usual screen.
constexpr double cImagePointsPerPixel = 72.0 / 96.0;

/// Pictures of pages are large (4 MB for an A4 page on a usual screen) and come and go all the time. glibc gives
/// freed blocks of that size back to the system, above all when a new file drops several pictures at once, and
/// each new picture was then faulted in page by page as poppler cleared it: that cost more than drawing the page.
/// So blocks up to 32 MB come from the heap, and up to 64 MB of it stay with the process when freed.
void KeepPictureMemory()
{
#ifdef __GLIBC__
    // call_once makes the two settings once per process, however many TPdfPages are created.
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    });
#endif
}
} // namespace

/// The file and what the jobs must know of the GUI's wishes; shared by the jobs of one opened file.
struct TPdfPages::TShared
{
    QByteArray Data;
    bool IsImage = false;
    // Loaded by OpenFile on the worker and used only by later jobs on the same single thread.
    std::unique_ptr<Poppler::Document> Document;
    QImage Image;
    // Set by Open and by the destructor; IsWanted, Find and the first-page draw check it, so jobs
    // of a dropped file do no work.
    std::atomic<bool> Cancelled{false};
    // Guards Wanted, which the GUI thread writes and the worker reads.
    QMutex Lock;
    /// Pages still wanted; a job for any other page is skipped.
    QSet<int> Wanted;

    // Checked on the worker just before a page is drawn.
    [[nodiscard]] bool IsWanted(int APage)
    {
        const QMutexLocker locker(&Lock);
        return !Cancelled && Wanted.contains(APage);
    }
};

TPdfPages::TPdfPages(QObject* AParent)
    : QObject(AParent)
    , FShared(std::make_shared<TShared>())
{
    KeepPictureMemory();
    // One document, one thread: poppler's documents are not made for use by several threads at once.
    FPool.setMaxThreadCount(1);
    FPool.setObjectName(QStringLiteral("PdfPages"));
}

TPdfPages::~TPdfPages()
{
    // The running job sees the flag, queued ones are removed, and waitForDone blocks until the
    // running one returns, before FShared and the pool go.
    FShared->Cancelled = true;
    FPool.clear();
    FPool.waitForDone();
}

void TPdfPages::Open(const QByteArray& AData, bool AIsImage, TFirstScaleProc AFirstScale)
{
    // A job still running for the old file finishes on its own shared_ptr; its continuation then
    // finds FShared changed and drops the result.
    FShared->Cancelled = true;
    FPool.clear();
    FShared = std::make_shared<TShared>();
    FShared->Data = AData;
    FShared->IsImage = AIsImage;
    // With PageSizes empty, IsOpen is false until Opened.
    FFacts = TPdfFacts();
    FPictures.clear();
    FRendered = 0;
    const std::shared_ptr<TShared> shared = FShared;
    // firstScale is called on the pool's thread with the page sizes; a positive result draws page
    // 0 in the same job.
    QtConcurrent::run(&FPool, [shared, firstScale = std::move(AFirstScale)] {
        TOpened opened{OpenFile(*shared), {}, 0};
        if (opened.Facts.Error.isEmpty() && !opened.Facts.PageSizes.isEmpty() && firstScale) {
            opened.Scale = firstScale(opened.Facts.PageSizes);
            if (opened.Scale > 0 && !shared->Cancelled)
                opened.First = RenderPage(*shared, 0, opened.Scale);
        }
        return opened;
    }).then(this, [this, shared](const TOpened& AOpened) {
        if (shared != FShared)
            return;
        FFacts = AOpened.Facts;
        if (!AOpened.First.isNull()) {
            ++FRendered;
            // Wanted becomes {0} so that the worker keeps drawing page 0 until Want names other
            // pages.
            FPictures.insert(0, TPicture{AOpened.First, AOpened.Scale, 0});
            const QMutexLocker locker(&FShared->Lock);
            FShared->Wanted = {0};
        }
        emit Opened();
        // Receivers of Opened may already have called Want and dropped page 0; then no PageReady
        // follows.
        if (!Picture(0).isNull())
            emit PageReady(0);
    });
}

void TPdfPages::Want(const QList<int>& APages, double AScale, qsizetype ADrawn)
{
    {
        const QMutexLocker locker(&FShared->Lock);
        // Replaced before any job is started, so queued jobs for dropped pages already see that
        // they are not wanted.
        FShared->Wanted = QSet<int>(APages.begin(), APages.end());
    }
    // Erasing a page also erases its Pending mark, so its late result is discarded by Render's
    // continuation.
    for (auto it = FPictures.begin(); it != FPictures.end();) {
        if (!APages.contains(it.key()))
            it = FPictures.erase(it);
        else
            ++it;
    }
    if (!IsOpen())
        return;
    // Example: five pages with ADrawn 2 draw the first two; ADrawn -1 or 9 draws all five.
    // Out-of-range pages are skipped.
    const qsizetype drawn = ADrawn < 0 ? APages.size() : std::min(ADrawn, APages.size());
    for (const int page : APages.first(drawn))
        if (page >= 0 && page < FFacts.PageSizes.size())
            Render(page, AScale);
}

void TPdfPages::Render(int APage, double AScale)
{
    // A page seen for the first time gets an empty entry with scale and pending 0.
    TPicture& picture = FPictures[APage];
    if (qFuzzyCompare(picture.Scale, AScale) || qFuzzyCompare(picture.Pending, AScale))
        return;
    // A new scale overwrites Pending, so a result at the old scale is dropped when it arrives.
    picture.Pending = AScale;
    const std::shared_ptr<TShared> shared = FShared;
    QtConcurrent::run(&FPool, [shared, APage, AScale] {
        return shared->IsWanted(APage) ? RenderPage(*shared, APage, AScale) : QImage();
    }).then(this, [this, shared, APage, AScale](const QImage& AImage) {
        if (shared != FShared)
            return;
        // Counted even when the page was dropped meanwhile, as RenderedPictures promises.
        if (!AImage.isNull())
            ++FRendered;
        const auto it = FPictures.find(APage);
        // Dropped meanwhile, or asked again at another scale.
        if (it == FPictures.end() || !qFuzzyCompare(it->Pending, AScale))
            return;
        // Pending is cleared also for a null image, so a later Want at the same scale queues the
        // page again.
        it->Pending = 0;
        if (AImage.isNull())
            return;
        it->Image = AImage;
        it->Scale = AScale;
        emit PageReady(APage);
    });
}

QImage TPdfPages::RenderPage(const TShared& AShared, int APage, double AScale)
{
    if (AShared.IsImage) {
        // Example: a 1000×800 picture at scale 2 gives 1000·0.75·2 = 1500 by 1200 pixels; never
        // below 1×1.
        const QSize size =
            (QSizeF(AShared.Image.size()) * cImagePointsPerPixel * AScale).toSize().expandedTo(QSize(1, 1));
        return AShared.Image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const std::unique_ptr<Poppler::Page> page(AShared.Document->page(APage));
    // The scale is device pixels per point, so the resolution is 72 × scale: 1.5 renders at 108
    // dpi.
    return page ? page->renderToImage(72.0 * AScale, 72.0 * AScale) : QImage();
}

QImage TPdfPages::Picture(int APage) const
{
    // An absent page yields a default TPicture, whose image is null.
    return FPictures.value(APage).Image;
}

bool TPdfPages::HasPicture(int APage, double AScale) const
{
    const auto it = FPictures.constFind(APage);
    return it != FPictures.cend() && !it->Image.isNull() && qFuzzyCompare(it->Scale, AScale);
}

qint64 TPdfPages::HeldBytes() const
{
    qint64 bytes = 0;
    for (const TPicture& picture : FPictures)
        bytes += picture.Image.sizeInBytes();
    return bytes;
}

void TPdfPages::Find(const QString& AText, int APage, bool AForward)
{
    // A picture, an empty text or no open file answer at once with an empty hit (page -1).
    if (!IsOpen() || FFacts.IsImage || AText.isEmpty()) {
        emit Found(AText, TPdfHits());
        return;
    }
    const std::shared_ptr<TShared> shared = FShared;
    const int count = static_cast<int>(FFacts.PageSizes.size());
    QtConcurrent::run(&FPool, [shared, AText, APage, AForward, count] {
        for (int step = 0; step < count && !shared->Cancelled; ++step) {
            // The double modulo keeps the number in range both ways: with 10 pages, starting at 2
            // backwards, the steps visit 2, 1, 0, 9, 8, and so on.
            const int number = ((APage + (AForward ? step : -step)) % count + count) % count;
            const std::unique_ptr<Poppler::Page> page(shared->Document->page(number));
            if (!page)
                continue;
            const QList<QRectF> places = page->search(AText, Poppler::Page::IgnoreCase);
            // Only the first page with a hit is returned, with all its places there.
            if (!places.isEmpty())
                return TPdfHits{number, places};
        }
        return TPdfHits();
    }).then(this, [this, shared, AText](const TPdfHits& AHits) {
        if (shared == FShared)
            emit Found(AText, AHits);
    });
}

void TPdfPages::ReadText(int APage, const QRectF& AArea)
{
    if (!IsOpen() || FFacts.IsImage || APage < 0 || APage >= FFacts.PageSizes.size()) {
        emit TextRead(QString());
        return;
    }
    const std::shared_ptr<TShared> shared = FShared;
    QtConcurrent::run(&FPool, [shared, APage, AArea] {
        const std::unique_ptr<Poppler::Page> page(shared->Document->page(APage));
        return page ? page->text(AArea) : QString();
    }).then(this, [this, shared](const QString& AText) {
        if (shared == FShared)
            emit TextRead(AText);
    });
}

TPdfFacts TPdfPages::OpenFile(TShared& AShared)
{
    TPdfFacts facts;
    if (AShared.IsImage) {
        // Decoded from the bytes in memory; setAutoTransform applies the orientation stored in the
        // file, so the sizes are those shown.
        QBuffer buffer(&AShared.Data);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        AShared.Image = reader.read();
        if (AShared.Image.isNull()) {
            facts.Error = QStringLiteral("Das Bild kann nicht angezeigt werden: Die Datei ist beschädigt oder hat "
                                         "ein unbekanntes Format.");
            return facts;
        }
        facts.IsImage = true;
        // One page at 0.75 points per pixel: 1280×960 pixels make 960×720 points.
        facts.PageSizes.append(QSizeF(AShared.Image.size()) * cImagePointsPerPixel);
        return facts;
    }
    AShared.Document = Poppler::Document::loadFromData(AShared.Data);
    // A missing document or zero pages is an error, so an opened PDF always has at least one page
    // size.
    if (!AShared.Document || AShared.Document->numPages() <= 0) {
        Log(QStringLiteral("TPdfPages.Open: the file is no readable PDF"));
        facts.Error = QStringLiteral("Das Dokument kann nicht angezeigt werden: Die Datei ist kein lesbares PDF.");
        return facts;
    }
    // A locked document stops here, before any page is read.
    if (AShared.Document->isLocked()) {
        facts.Error = QStringLiteral("Das Dokument ist mit einem Kennwort geschützt und kann nicht angezeigt werden.");
        return facts;
    }
    AShared.Document->setRenderHint(Poppler::Document::Antialiasing);
    AShared.Document->setRenderHint(Poppler::Document::TextAntialiasing);
    facts.MayCopy = AShared.Document->okToCopy();
    for (int i = 0; i < AShared.Document->numPages(); ++i) {
        const std::unique_ptr<Poppler::Page> page(AShared.Document->page(i));
        const QSizeF size = page ? page->pageSizeF() : QSizeF();
        // A page that cannot be read or has no size gets 595×842 points (A4 portrait), so the
        // layout has a size for every page.
        facts.PageSizes.append(size.isEmpty() ? QSizeF(595, 842) : size);
    }
    return facts;
}
