#include "device/device_host.h"

#include "device/class_device.h"

#include <QString>

#include <cstdio>

std::u16string DeviceHost::Text(int index) const
{
    if (index < 0)
        return u"[???]";
    if (textLookup)
        return textLookup(index);
    return QStringLiteral("[%1]").arg(index).toStdU16String();
}

void DeviceHost::ShowMessage(const std::u16string& text) const
{
    if (showMessage) {
        showMessage(text);
        return;
    }
    std::fprintf(stderr, "%s\n", QString::fromStdU16String(text).toLocal8Bit().constData());
}

void DeviceHost::ShowNotice(const std::u16string& text) const
{
    if (showNotice)
        showNotice(text);
    else
        ShowMessage(text);
}

void DeviceHost::SetModal(bool open)
{
    if (open)
        ++modalDepth;
    else if (modalDepth > 0 && --modalDepth == 0 && modalClosed)
        modalClosed();
}
