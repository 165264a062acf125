// The reference of the start-up benchmark: an empty Qt window program, built with the
// suite's flags. It says on standard error when its window has been exposed and painted,
// as the suite's programs do on an unattended start ("finestra: <title>"), and ends.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

class ReferenceApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool handled = QApplication::notify(receiver, event);
        if (!m_shown && event->type() == QEvent::Expose) {
            if (const auto *window = qobject_cast<QWindow *>(receiver); window && window->isExposed()) {
                m_shown = true;
                std::fprintf(stderr, "finestra: %s\n", window->title().toUtf8().constData());
                std::fflush(stderr);
                QTimer::singleShot(0, this, &QCoreApplication::quit);
            }
        }
        return handled;
    }

private:
    bool m_shown = false;
};

} // namespace

int main(int argc, char **argv)
{
    ReferenceApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Finestra vuota"));
    window.resize(400, 300);
    window.show();
    return app.exec();
}
