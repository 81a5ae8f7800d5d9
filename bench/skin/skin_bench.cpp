// Timings of the skin engine on the default main skin (build/bin/skins/skin_main.ini), and the
// memory the default skins' pictures take. QT_SCALE_FACTOR=2 measures them on a screen of twice
// the density.
#include "skin/skin.h"

#include <QApplication>
#include <QDirIterator>

#include <memory>

#include <benchmark/benchmark.h>

namespace {

QString skinsFolder() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/skins/"); }

// The main skin with a caption on every item, styled as the main window styles its items.
TSkin* loadCaptioned()
{
    TSkin* skin = LoadSkin(skinsFolder(), QStringLiteral("skin_main.ini"), nullptr, nullptr,
                           [](TSkin*, TSkinButton*) {});
    if (!skin)
        return nullptr;
    for (const auto& item : skin->items())
        skin->SetCaptionColors4(item.get(), item->name, 0, 14, 0xC0C0C0, 0xFFFFFF, 0xFFFFFF, 0x323232, kFontBold);
    return skin;
}

void BM_LoadMainSkin(benchmark::State& state)
{
    for (auto _ : state) {
        TSkin* skin = LoadSkin(skinsFolder(), QStringLiteral("skin_main.ini"), nullptr, nullptr, nullptr);
        if (!skin) {
            state.SkipWithError("skin_main.ini does not load");
            return;
        }
        delete skin;
    }
}
BENCHMARK(BM_LoadMainSkin)->Unit(benchmark::kMillisecond);

// The pictures every default skin keeps while it is seen: its blocks (stored once per skin) and
// its work picture; main_* for the main window alone. In MB.
void BM_PictureMemory(benchmark::State& state)
{
    QStringList files;
    QDirIterator it(skinsFolder(), {QStringLiteral("*.ini")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(skinsFolder()).relativeFilePath(it.next());
    files.sort();
    double blocks = 0, work = 0, mainBlocks = 0, mainWork = 0, scale = 0;
    for (auto _ : state) {
        blocks = work = 0;
        for (const QString& file : files) {
            std::unique_ptr<TSkin> skin(LoadSkin(skinsFolder(), file, nullptr, nullptr, nullptr));
            if (!skin)
                continue;
            const double b = skin->blockPool() ? double(skin->blockPool()->storedBytes()) / 1e6 : 0;
            const double w = double(skin->work().sizeInBytes()) / 1e6;
            blocks += b;
            work += w;
            scale = skin->scale();
            if (file == QLatin1String("skin_main.ini")) {
                mainBlocks = b;
                mainWork = w;
            }
        }
    }
    state.counters["skins"] = double(files.size());
    state.counters["scale"] = scale;
    state.counters["blocks_MB"] = blocks;
    state.counters["work_MB"] = work;
    state.counters["total_MB"] = blocks + work;
    state.counters["main_blocks_MB"] = mainBlocks;
    state.counters["main_work_MB"] = mainWork;
    state.counters["main_total_MB"] = mainBlocks + mainWork;
}
BENCHMARK(BM_PictureMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FullRedrawMainSkin(benchmark::State& state)
{
    TSkin* skin = loadCaptioned();
    if (!skin) {
        state.SkipWithError("skin_main.ini does not load");
        return;
    }
    for (auto _ : state)
        skin->RedrawItems();
    state.counters["items"] = double(skin->items().size());
    delete skin;
}
BENCHMARK(BM_FullRedrawMainSkin)->Unit(benchmark::kMillisecond);

// Each step moves the pointer onto or off the "Ok" button: one item changes, one refresh.
void BM_MouseStepOneItem(benchmark::State& state)
{
    TSkin* skin = loadCaptioned();
    const TSkinButton* ok = skin ? skin->FindItem(QStringLiteral("Ok")) : nullptr;
    if (!ok) {
        state.SkipWithError("no Ok item in skin_main.ini");
        delete skin;
        return;
    }
    const int x = ok->main.left + 5, y = ok->main.top + 5;
    bool inside = false;
    for (auto _ : state) {
        inside = !inside;
        skin->HandleMouse(inside ? x : x, inside ? y : y - 20, false, true);
    }
    delete skin;
}
BENCHMARK(BM_MouseStepOneItem)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
