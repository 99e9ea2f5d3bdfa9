#pragma once

#include "uFirebird.h"

#include <QString>

namespace Firebird {
class IMaster;
class IPluginFactory;
} // namespace Firebird

/// The name the engine knows our page crypt plugin by; the engine keeps this pointer, so it must live
/// as long as the process.
inline constexpr char cFBCryptPlugInName[] = "TavFBCrypt";

/// The engine's plugin entry point. The engine calls it when it loads this program as a plugin module;
/// RegisterFBCryptPlugIn calls it for the in-process registration. Registers the page crypt plugin factory
/// as a database crypt plugin under cFBCryptPlugInName.
extern "C" Q_DECL_EXPORT void firebird_plugin(Firebird::IMaster* AMaster);

/// Stores ACryptKey as the process-wide key string that every plugin instance copies in setKey (also when
/// empty) and, the first time only, loads the client library ALibraryName and registers the plugin with it.
/// The engine accepts the registration only before the process attaches or creates its first database.
/// Raises EFileNotFoundException "Firebird-DLL "<name>" nicht vorhanden." when the library does not load and
/// ENotSupportedException "Falsche Firebird-DLL "<name>" oder falsche Version." when it lacks
/// fb_get_master_interface.
void RegisterFBCryptPlugIn(const QString& ACryptKey, const QString& ALibraryName);

/// The engine's master interface once firebird_plugin ran, else nullptr.
[[nodiscard]] Firebird::IMaster* FBCryptPlugInMaster();
/// The factory registered with the engine, else nullptr.
[[nodiscard]] Firebird::IPluginFactory* FBCryptPlugInFactory();
/// A copy of the process-wide key string.
[[nodiscard]] QString FBCryptPlugInKey();

/// At program end, after the last connection closed: stops the engine, frees the factory and module and
/// clears the key string. The engine cannot be used again in this process afterwards.
void FinalizeFBCryptPlugIn();
