// What the simulated mouse keeps in its memory file (--memory-file): the settings block, the key
// blocks and a checksum, as the end-to-end tests read it back.
#pragma once

#include "formats/k27/key_block.h"
#include "formats/k27/settings_block.h"

#include <QFile>
#include <QString>

#include <cstring>

// The key blocks of the memory file; false while the file is missing or not whole.
inline bool readKeyBlocks(const QString& memoryFile, KeyBlocks& blocks)
{
    QFile file(memoryFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.size() != static_cast<qsizetype>(sizeof(SettingsBlock) + sizeof(KeyBlocks) + 2))
        return false;
    std::memcpy(&blocks, bytes.constData() + sizeof(SettingsBlock), sizeof(KeyBlocks));
    return true;
}
