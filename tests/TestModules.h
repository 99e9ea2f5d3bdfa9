#pragma once

#include "TestDatabases.h"

#include "root/uQuenorModules.h"
#include "secure/dDatabase.h"

#include <memory>

/// The program's composition root over the databases in the folder (with a trailing "/"): both open (a new
/// meta database and a copy of the template data database), or with AOpen false as the program finds them at
/// start, for the login windows to create or open.
inline std::unique_ptr<TQuenorModules> MakeTestModules(const QString& AFolder, bool AOpen = true)
{
    if (AOpen)
        return std::make_unique<TQuenorModules>(OpenTestDatabases(AFolder));
    TDatabaseConfig config = DefaultDatabaseConfig();
    config.DataFolder = AFolder;
    return std::make_unique<TQuenorModules>(std::make_unique<TdmDatabase>(config));
}
