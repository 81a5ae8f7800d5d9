#include "dialogs/form_hint.h"

TFormHint::TFormHint(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFormHint"));
}

TFormHint::~TFormHint() = default;
