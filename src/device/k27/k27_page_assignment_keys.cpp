#include "device/k27/k27_page_assignment_keys.h"

#include "device/k27/class_device_qtxk27.h"
#include "formats/menu/function_catalogue.h"
#include "formats/menu/key_assignment.h"
#include "skin/skin.h"

namespace {

constexpr int kKeys = 8;
constexpr int kKeyIndices = 16;  // both layers; index = 8 layer + key
constexpr int kKeySettingText = 116;
constexpr int kLeftClickHintText = 240;
constexpr char kHintSkin[] = "skin_message_hint.ini";

}  // namespace

QString KeyButtonName(int k) { return QStringLiteral("Btn%1").arg(k + 1); }
QString KeyNumberName(int k) { return QStringLiteral("Btn%1-Num").arg(k + 1); }
QString KeyPictureLabelName(int k) { return QStringLiteral("ExtBtn%1").arg(k + 1); }

K27KeyAssignment::K27KeyAssignment(TClassDeviceQTXK27& model, Services services)
    : model(model), services(std::move(services))
{
}

QString K27KeyAssignment::text(int index) const
{
    return services.text ? services.text(index) : QString();
}

std::uint8_t K27KeyAssignment::functionCode(int keyIndex) const
{
    // A key without a record counts as code 0.
    const MacroRecord* record = model.GetKeyRecord(keyIndex, -1);
    return record ? record->action.functionCode : 0;
}

bool K27KeyAssignment::FnLayerSelected() const
{
    return model.fnLayerEdited;
}

void K27KeyAssignment::SelectFnLayer(bool fnLayer)
{
    // The model's flag is the page state: the menu asks the model whether it may offer "FN".
    model.fnLayerEdited = fnLayer;
}

bool K27KeyAssignment::OnItem(TSkinButton* item)
{
    if (!item)
        return false;
    for (int k = 0; k < kKeys; ++k) {
        if (item->name == KeyButtonName(k) || item->name == KeyPictureLabelName(k)) {
            KeyClicked(k);
            return true;
        }
    }
    if (item->name == QLatin1String(kFnSelectorItem)) {
        TSkin* page = services.page ? services.page() : nullptr;
        // Without a page the selector cannot be read, and the normal layer is chosen.
        SelectFnLayer(page && page->IsChecked(item->name));
        RefreshKeyCaptions(-1);
        return true;
    }
    return false;
}

void K27KeyAssignment::KeyClicked(int k)
{
    if (k < 0 || k >= kKeys)
        return;
    TSkin* page = services.page ? services.page() : nullptr;
    const int index = k + (FnLayerSelected() ? kKeys : 0);
    // One key must stay "Left Click", or the mouse could no longer click.
    if (KeepsLastLeftClick(normalCodes(), index)) {
        if (services.showHint)
            services.showHint(QLatin1String(kHintSkin), text(kLeftClickHintText));
        return;
    }
    if (!page || !services.openMenu)
        return;
    services.openMenu(page, KeyButtonName(k), index, [this, index](bool changed) {
        if (changed)
            RefreshKeyCaptions(index);
    });
}

bool K27KeyAssignment::AnotherKeyHasLeftClick(int index) const
{
    return ::AnotherKeyHasLeftClick(normalCodes(), index);
}

NormalLayerCodes K27KeyAssignment::normalCodes() const
{
    return NormalLayerFunctionCodes(model, -1);
}

void K27KeyAssignment::RefreshKeyCaptions(int index)
{
    TSkin* page = services.page ? services.page() : nullptr;
    if (!page)
        return;
    const int shownLayer = FnLayerSelected() ? 1 : 0;
    // A negative index walks through all sixteen indices; otherwise the loop body runs once, for
    // that index. An index of the hidden layer changes no caption here, because both layers share
    // the same buttons.
    for (int i = index < 0 ? 0 : index; i < kKeyIndices && (index < 0 || i == index); ++i) {
        if (i / kKeys == shownLayer && services.displayName)
            page->SetCaption(KeyButtonName(i % kKeys), services.displayName(i));
    }
    // These come after the captions: RefreshFnKeys overwrites some of the names just set, and the
    // function changed may have been the last "FN".
    RefreshFnKeys();
    RefreshFnSelector();
}

void K27KeyAssignment::RefreshFnKeys()
{
    TSkin* page = services.page ? services.page() : nullptr;
    if (!page)
        return;
    const NormalLayerCodes codes = normalCodes();
    for (int k = 0; k < kKeys; ++k) {
        const bool layerKey = FnLayerSelected() && IsFnShiftKey(codes, k + kKeys);
        if (layerKey)
            page->SetCaption(KeyButtonName(k), text(kFunctionFn));
        page->SetEnabled(KeyButtonName(k), !layerKey);
    }
}

void K27KeyAssignment::RefreshFnSelector()
{
    TSkin* page = services.page ? services.page() : nullptr;
    if (!page)
        return;
    bool anyFnKey = false;
    for (int k = 0; k < kKeys; ++k)
        anyFnKey = anyFnKey || functionCode(k) == kFunctionFn;
    page->SetEnabled(QLatin1String(kFnSelectorItem), anyFnKey);
    // This is noted before the layer is reset. The refresh it triggers below calls this method
    // once more, but the FN layer is then off, so the recursion ends there.
    const bool leftFnLayer = !anyFnKey && FnLayerSelected();
    if (!anyFnKey)
        SelectFnLayer(false);
    page->SetChecked(QLatin1String(kFnSelectorItem), FnLayerSelected());
    QString caption = text(kKeySettingText);
    if (FnLayerSelected())
        caption += QStringLiteral(" [") + text(kFunctionFn) + QStringLiteral(" + ]");
    page->SetCaption(QLatin1String(kFnSelectorItem), caption);
    // Back in the normal layer, the buttons show that layer's functions again.
    if (leftFnLayer)
        RefreshKeyCaptions(-1);
}
