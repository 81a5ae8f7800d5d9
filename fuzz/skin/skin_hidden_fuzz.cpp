// Two skins of the same file go through the same item operations and mouse steps: one is seen all
// along, the other is hidden for some of the steps (its image or its whole form). Whenever both
// are seen they must show the same picture: a hidden skin that draws its picture again from its
// items' last looks, or keeps it, shows what it would have shown had it drawn all along.
//
// Input: line 1 = operation bytes, the other lines = BUTTONPOS item lines (as for
// fuzz_skin_items; the same bytes drive the same operations and mouse steps, then a few more
// steps that change pictures, captions and visibility).
#include "skin_fuzz_rig.h"

#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QTemporaryDir* dir = skin_fuzz::Folder();
    if (size > 4096)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The Over picture smaller than Normal, or as large.
    const bool largeOver = !input.isEmpty() && (input[0] & 0x40);
    // Two forms, each with its image, for the whole run: every input's skins are built in them.
    static QWidget* seenForm = nullptr;
    static QWidget* hiddenForm = nullptr;
    static SkinImage* seenImage = nullptr;
    static SkinImage* hiddenImage = nullptr;
    if (!seenForm) {
        for (QWidget** form : {&seenForm, &hiddenForm}) {
            *form = new QWidget;
            (*form)->resize(64, 48);
        }
        seenImage = new SkinImage(seenForm);
        hiddenImage = new SkinImage(hiddenForm);
    }
    seenForm->show();
    hiddenForm->show();
    skin_fuzz::Ops ops;
    const QByteArray over = largeOver ? "large_over.bmp" : "over.bmp";
    skin_fuzz::SkinPtr seen = skin_fuzz::BuildSkin(input, over, ops, seenForm, seenImage, nullptr);
    skin_fuzz::SkinPtr hidden = skin_fuzz::BuildSkin(input, over, ops, hiddenForm, hiddenImage, nullptr);
    if (!seen || !hidden)
        return 0;
    auto op = [&ops](int i) { return ops.at(i); };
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
        both([&](TSkin& skin) { skin_fuzz::ChangeItem(skin, name, a, b, c); });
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
