// Timings of the K27's pages as the program builds them in the main window (offscreen, default
// skin, English): a full redraw of each page, one hover step (the pointer onto or off one item),
// and showing a hidden page (its work picture made again from what was drawn). The main window's
// own figures run alongside for comparison. The window is shown: a skin that cannot be seen only
// records what it draws.
#include "device/class_device.h"
#include "device/device_host.h"
#include "device/k27/k27_pages.h"
#include "shell/form1.h"
#include "platform/ui/skin_image.h"
#include "skin/skin.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Lifecycle : TForm1Lifecycle {
    bool StartUp(TForm1& form) override
    {
        form.ReadLanguageSetting();
        form.ChooseLanguageTable();
        return form.BuildMainWindow();
    }
    void PurgeUserData() override {}
    void CloseSemaphore() override {}
};

// The main window with the K27's pages, built once for all benchmarks.
struct Program {
    Program()
    {
        host.skinsFolder = (QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/skins/")).toStdU16String();
        host.configFolder = (config.path() + QLatin1Char('/')).toStdU16String();
        host.buildPages = BuildModelPages;
        if (!host.deviceTable.BuildDeviceTable(host, DeviceTable::RegisteredModels(), false))
            return;
        form = std::make_unique<TForm1>(host, state, &lifecycle);
        form->ApplyInterfaceTexts();
        form->show();
        for (int page = -1; page < kPageCount; ++page)
            if (TSkin* s = skin(page))
                s->work();  // made now, kept while seen
    }
    ~Program()
    {
        form.reset();
        host.deviceTable.ClearDeviceTable();
    }
    TSkin* skin(int page) const
    {
        if (!form)
            return nullptr;
        if (page < 0)
            return form->MainSkin();
        TClassDevice* model = host.deviceTable.At(0);
        return model && page < kPageCount ? model->pages[page] : nullptr;
    }

    QTemporaryDir config;
    DeviceHost host;
    StartUpState state;
    Lifecycle lifecycle;
    std::unique_ptr<TForm1> form;
};

Program* program = nullptr;

// page -1 is the main window; the item is the one a hover step moves onto.
constexpr const char* kHoverItems[] = {"Ok", "Report Rate 1000 Caption", "DPI3 Mode", "Backlight Effect", "Btn1"};

void BM_FullRedraw(benchmark::State& state)
{
    TSkin* skin = program->skin(int(state.range(0)));
    if (!skin) {
        state.SkipWithError("the window was not built");
        return;
    }
    for (auto _ : state)
        skin->RedrawItems();
    state.counters["items"] = double(skin->items().size());
}

void BM_HoverStep(benchmark::State& state)
{
    const int page = int(state.range(0));
    TSkin* skin = program->skin(page);
    const TSkinButton* item = skin ? skin->FindItem(QLatin1String(kHoverItems[page + 1])) : nullptr;
    if (!item) {
        state.SkipWithError("no hover item");
        return;
    }
    const int x = item->main.left + 5, y = item->main.top + 5;
    bool inside = false;
    for (auto _ : state) {
        inside = !inside;
        skin->HandleMouse(x, inside ? y : y - 20, false, true);
    }
}

void BM_ShowPage(benchmark::State& state)
{
    TSkin* skin = program->skin(int(state.range(0)));
    if (!skin || !skin->image()) {
        state.SkipWithError("the window was not built");
        return;
    }
    for (auto _ : state) {
        skin->image()->hide();
        skin->image()->show();
        skin->work();  // what its first paint does
    }
    state.counters["items"] = double(skin->items().size());
}

// -1 main window, 0 performance, 1 DPI, 2 backlight, 3 assignment.
BENCHMARK(BM_FullRedraw)->DenseRange(-1, 3)->ArgName("page")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverStep)->DenseRange(-1, 3)->ArgName("page")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowPage)->DenseRange(-1, 3)->ArgName("page")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Program built;
    program = &built;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    program = nullptr;
    return 0;
}
