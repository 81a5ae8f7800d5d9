#include "update/form_update.h"

TFormUpdate::TFormUpdate(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFormUpdate"));
}

TFormUpdate::~TFormUpdate() = default;
