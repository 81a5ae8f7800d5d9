// Typing through the virtual keyboard inside a private headless sway: the text arrives in a
// native Wayland terminal (foot, whose shell writes what it reads to a file) exactly, umlauts,
// signs and characters of no layout included, also when the text has more distinct characters
// than one keymap holds; the keymap of a part names each character on a key of its own.
#include "platform/wayland/virtual_keyboard_typer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace {

// A foot window whose shell copies each line it reads into file.
struct FootReader {
    explicit FootReader(const QString& file)
    {
        foot.start(QStringLiteral("foot"), {QStringLiteral("sh"), QStringLiteral("-c"),
                                            QStringLiteral("stty -echo; exec cat > '%1'").arg(file)});
    }
    ~FootReader()
    {
        foot.kill();
        foot.waitForFinished();
    }
    QProcess foot;
};

QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

TEST(VirtualKeyboardTyper, TheKeymapGivesEachCharacterOnAKeyOfItsOwn)
{
    const std::vector<unsigned long> syms{'a', 0xE4 /* ä */, 0x10020AC /* € */, 0xFF0D /* Return */, 'A'};
    const std::string text = VirtualKeymap(syms);
    ASSERT_FALSE(text.empty());
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                                      &xkb_context_unref);
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap(
        xkb_keymap_new_from_string(context.get(), text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS),
        &xkb_keymap_unref);
    ASSERT_TRUE(keymap) << text;
    std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state(xkb_state_new(keymap.get()), &xkb_state_unref);
    for (std::size_t i = 0; i < syms.size(); ++i)
        EXPECT_EQ(xkb_state_key_get_one_sym(state.get(), xkb_keycode_t(9 + i)), syms[i]) << i;
    EXPECT_EQ(VirtualKeymap({0x7FFFFFFF}), std::string());  // no such key symbol
}

TEST(VirtualKeyboardTyper, ATextArrivesInANativeWindowExactly)
{
    VirtualKeyboardTyper typer;
    ASSERT_TRUE(typer.available());
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("typed"));
    FootReader reader(out);
    ASSERT_TRUE(reader.foot.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out); }, 10000));
    QTest::qWait(300);

    const std::u16string text = u"Grüße aus Köln, Wörld ✓ 42 € ß ÄÖÜ!\n";
    ASSERT_TRUE(typer.TypeText(text));
    EXPECT_EQ(typer.droppedCharacters(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(out) == QString::fromStdU16String(text); }, 5000))
        << readFile(out).toStdString();

    // 300 distinct characters: more than one keymap holds.
    std::u16string many;
    for (char16_t c = 0x4E00; c < 0x4E00 + 300; ++c)
        many += c;
    many += u"\n";
    ASSERT_TRUE(typer.TypeText(many));
    const QString expected = QString::fromStdU16String(text + many);
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(out) == expected; }, 10000)) << readFile(out).toStdString();
}

TEST(VirtualKeyboardTyper, NoCompositorIsUnavailable)
{
    VirtualKeyboardTyper typer("/nonexistent/wayland-socket");
    EXPECT_FALSE(typer.available());
    EXPECT_FALSE(typer.TypeText(u"lost"));
}
