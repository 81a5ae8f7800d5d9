// The toolkit's floor for the desktop benchmark: a Qt window of the main window's size with a tray
// icon, which draws a picture and a line of text as any real window does, and nothing else.
//   bare_window [PICTURE]   (PICTURE: a picture file to draw, e.g. the main skin's Normal picture;
//                            without one a picture of the window's size is made in memory)
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

namespace {

class BareWindow : public QWidget {
public:
    explicit BareWindow(QImage picture) : picture_(std::move(picture)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, picture_);
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("QTX K27 GAMING SOFTWARE"));
    }

private:
    QImage picture_;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QPixmap icon(16, 16);
    icon.fill(Qt::darkGray);
    QSystemTrayIcon tray{QIcon(icon)};
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray.show();
    QImage picture;
    if (argc > 1)
        picture.load(QString::fromLocal8Bit(argv[1]));
    if (picture.isNull()) {
        picture = QImage(960, 640, QImage::Format_RGB888);
        picture.fill(QColor(0x32, 0x32, 0x32));
    }
    BareWindow window(picture);
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(picture.size());
    window.show();
    return app.exec();
}
