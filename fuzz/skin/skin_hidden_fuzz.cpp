// Two skins of the same file go through the same item operations and mouse steps: one is seen all
// along, the other is hidden for some of the steps (its image or its whole form). Whenever both
// are seen they must show the same picture: a hidden skin that draws its picture again from its
// items' last looks, or keeps it, shows what it would have shown had it drawn all along.
//
// Input: line 1 = operation bytes, the other lines = BUTTONPOS item lines (as for
// fuzz_skin_items; the same bytes drive the same operations and mouse steps, then a few more
// steps that change pictures, captions and visibility).
#include "skin/skin.h"

#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

QTemporaryDir* folder()
{
    static int argc = 1;
    static char name[] = "fuzz_skin_hidden";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QLoggingCategory::setFilterRules(QStringLiteral("qtx.skin.debug=false"));
        return new QApplication(argc, argv);
    }();
    (void)app;
    static QTemporaryDir* dir = [] {
        auto* d = new QTemporaryDir;
        auto save = [d](const char* file, QSize size, QColor colour) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(colour);
            image.setPixelColor(0, size.height() / 2, Qt::magenta);
            image.setPixelColor(size.width() - 1, 0, Qt::white);
            image.save(d->filePath(QLatin1String(file)), "BMP");
        };
        save("normal.bmp", {64, 48}, QColor(40, 40, 40));
        save("over.bmp", {20, 10}, QColor(100, 100, 100));
        save("down.bmp", {64, 48}, QColor(200, 200, 200));
        save("mask.bmp", {70, 50}, QColor(0, 0, 0));
        save("small.bmp", {6, 4}, QColor(250, 240, 245));
        save("large_over.bmp", {64, 48}, QColor(120, 90, 60));
        for (const char* arrow : {"up", "down", "left", "right"}) {
            save(qPrintable(QStringLiteral("scroll_arrow_%1.bmp").arg(QLatin1String(arrow))), {7, 5}, Qt::white);
            save(qPrintable(QStringLiteral("scroll_arrow_%1_dis.bmp").arg(QLatin1String(arrow))), {5, 7}, Qt::gray);
        }
        return d;
    }();
    return dir;
}

struct SkinDeleter {
    void operator()(TSkin* skin) const
    {
        delete skin;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the skin's image
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QTemporaryDir* dir = folder();
    if (size > 4096)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype firstBreak = input.indexOf('\n');
    const QByteArray ops = firstBreak < 0 ? input : input.left(firstBreak);
    // The Over picture smaller than Normal, or as large.
    const bool largeOver = !ops.isEmpty() && (ops[0] & 0x40);
    QByteArray ini = "[SCREEN]\nNormal=normal.bmp\nOver=" + QByteArray(largeOver ? "large_over.bmp" : "over.bmp")
        + "\nDown=down.bmp\nDisable=over.bmp\nColorMask=down.bmp\n[BUTTONPOS]\n";
    if (firstBreak >= 0) {
        int index = 0;
        for (const QByteArray& line : input.mid(firstBreak + 1).split('\n'))
            ini += "I" + QByteArray::number(index++) + "=" + line.left(300) + "\n";
    }
    {
        QFile out(dir->filePath(QStringLiteral("skin.ini")));
        if (!out.open(QIODevice::WriteOnly))
            return 0;
        out.write(ini);
    }
    static QWidget* seenForm = nullptr;
    static QWidget* hiddenForm = nullptr;
    if (!seenForm) {
        for (QWidget** form : {&seenForm, &hiddenForm}) {
            *form = new QWidget;
            (*form)->resize(64, 48);
        }
    }
    seenForm->show();
    hiddenForm->show();
    const QString path = dir->path() + QLatin1Char('/');
    std::unique_ptr<TSkin, SkinDeleter> seen(LoadSkin(path, QStringLiteral("skin.ini"), seenForm, nullptr, nullptr));
    std::unique_ptr<TSkin, SkinDeleter> hidden(LoadSkin(path, QStringLiteral("skin.ini"), hiddenForm, nullptr, nullptr));
    if (!seen || !hidden)
        return 0;
    auto op = [&ops](int i) { return ops.isEmpty() ? 0 : static_cast<std::uint8_t>(ops[i % ops.size()]); };
    const bool wholeForm = op(0) & 0x80;
    // Hidden, or shown and then compared with the skin seen all along.
    auto seeHidden = [&](bool shown) {
        QWidget* widget = wholeForm ? hiddenForm : static_cast<QWidget*>(hidden->image());
        widget->setVisible(shown);
        if (shown && hidden->work() != seen->work())
            __builtin_trap();
        // Hidden, it holds no picture unless it keeps it for good.
        if (!shown && hidden->holdsWork() != hidden->keepsWorkForGood())
            __builtin_trap();
    };
    auto both = [&](auto&& change) {
        change(*seen);
        change(*hidden);
    };
    seeHidden(false);

    int i = 0;
    for (std::size_t k = 0; k < seen->items().size(); ++k) {
        const QString name = seen->items()[k]->name;
        const int a = op(i++), b = op(i++), c = op(i++);
        both([&](TSkin& skin) {
            switch (a % 9) {
            case 0: skin.MakeToggle(name, b % 3 - 1, c & 1); break;
            case 1: skin.MakeColorBox(name, b & 1); skin.SetSpectrum(name, c & 1); break;
            case 2: skin.MakeColorMask(name, 0, b); skin.SetItemColor(name, 0xFF, c, true); break;
            case 3: skin.MakeUDBox(name, b - 128, c, b, c & 1, QStringLiteral("t")); break;
            case 4: skin.MakeTrackBar(name, b % 20 - 10, c % 20, b, c & 1, true, b & 1, c % 7 - 3, b % 7 - 3, c % 9, b % 9, c & 2); break;
            case 5: skin.MakeProgress(name, b - 128, c, b, c % 101, b & 1, c & 1); skin.SetProgressPos(name, c - 10); break;
            case 6: skin.MakePicture(name, name); skin.ShowPicture(name, dir->path(), QStringLiteral("over.bmp")); break;
            case 7: skin.SetCaptionStyle(name, QStringLiteral("A rather long caption"), b % 3 - 1, 1 + c % 30, 0xFFFFFF, b & 15, c & 1, b & 2, c & 2); break;
            default: skin.SetItemImages(name, dir->path(), QStringLiteral("down.bmp"), QStringLiteral("over.bmp"), QString(), QString(), b & 1); break;
            }
            if (b & 4)
                skin.SetVisible(name, false);
            if (c & 4)
                skin.SetEnabled(name, false);
            if (b & 8)
                skin.SetChecked(name, true);
            if (c & 8 && skin.items().size() > 1)
                skin.LinkLabel(name, skin.items().front()->name, false, true, b & 16);
        });
        if ((a ^ b ^ c) % 5 == 0) {
            seeHidden(true);
            seeHidden(false);
        }
    }
    for (int step = 0; step < 24; ++step) {
        const int x = op(i++) % 90 - 10, y = op(i++) % 70 - 10, down = op(i++);
        both([&](TSkin& skin) { skin.HandleMouse(x, y, down & 1, true); });
        if (down % 7 == 0) {
            seeHidden(true);
            seeHidden(false);
        }
    }
    // Later changes: pictures of other sizes, pictures replaced, captions, visibility.
    static const char* const pictures[] = {"over.bmp", "normal.bmp", "small.bmp", "none.bmp"};
    for (int step = 0; step < 8 && !seen->items().empty(); ++step) {
        const int a = op(i++), b = op(i++);
        const QString name = seen->items()[static_cast<std::size_t>(b) % seen->items().size()]->name;
        const QString picture = QLatin1String(pictures[(a >> 3) % 4]);
        both([&](TSkin& skin) {
            switch (a % 5) {
            case 0: skin.ShowPicture(name, dir->path(), picture); break;
            case 1: skin.SetItemImages(name, dir->path(), picture, QLatin1String(pictures[b % 4]), picture, QString(), b & 1); break;
            case 2: skin.SetCaption(name, b & 1 ? QStringLiteral("Wide text here") : QStringLiteral("i")); break;
            case 3: skin.SetVisible(name, b & 1); break;
            default: skin.SetChecked(name, b & 1); break;
            }
        });
        if (b % 3 == 0) {
            seeHidden(true);
            seeHidden(false);
        }
    }
    both([](TSkin& skin) {
        skin.RedrawItems(QString(), true);
        skin.MouseLeave();
    });
    seeHidden(true);
    return 0;
}
