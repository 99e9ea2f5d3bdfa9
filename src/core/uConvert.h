#pragma once

#include <QString>

#include <cstdint>

/// The program's one reading of integers and Booleans from text (settings, table values, server answers).

/// Decimal digits with an optional sign, blanks around allowed, within 32 bits; anything else raises
/// EConvertError "'<text>' ist kein gültiger Integerwert".
[[nodiscard]] int32_t StrToInt(const QString& AText);
/// "True"/"False" in any case, or any decimal number (zero is false), blanks around allowed; anything else
/// raises EConvertError "'<text>' ist kein gültiger boolescher Wert".
[[nodiscard]] bool StrToBool(const QString& AText);
