// The baseline of the start-up benchmark: a Qt Widgets program that shows one window of the login window's
// size and, like Quenor in screenshot mode, writes its picture when shown.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

namespace {
class TMinimalWindow : public QWidget
{
protected:
    void showEvent(QShowEvent* AEvent) override
    {
        QWidget::showEvent(AEvent);
        const QString folder = qEnvironmentVariable("QUENOR_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            grab().save(QDir(folder).filePath(QStringLiteral("minimal-Default.png")));
    }
};
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TMinimalWindow window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Quenor")));
    window.resize(720, 560);
    window.show();
    return QApplication::exec();
}
