#include "macro/form_setup.h"

TFormSetup::TFormSetup(std::filesystem::path libraryFile, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), library(std::move(libraryFile))
{
    setObjectName(QStringLiteral("TFormSetup"));
}

TFormSetup::~TFormSetup() = default;
