#include "macro/form_setup.h"

TFormSetup::TFormSetup(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFormSetup"));
}

TFormSetup::~TFormSetup() = default;
