#pragma once

#include "secure/dDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

/// The key of the tests' encrypted data databases.
inline const QString cTestDataKey = QStringLiteral("00112233445566778899AABBCCDDEEFF");

/// An encrypted data database under cTestDataKey, new and empty, made once per test program: beside the
/// program, remade when the program is newer (its scripts are compiled in). CTest runs every case as a process
/// of its own, so the file is shared between processes under a lock. Call it before the test's own
/// TdmDatabase exists (it uses one of its own for making the file).
inline QString TemplateDataDatabase()
{
    static const QString fileName = [] {
        const QString program = QCoreApplication::applicationFilePath();
        const QString file = program + QStringLiteral(".quenor.fdb");
        QLockFile lock(program + QStringLiteral(".quenor.lock"));
        lock.setStaleLockTime(120000);
        if (!lock.lock())
            return QString();
        const QFileInfo made(file);
        if (made.exists() && made.lastModified() >= QFileInfo(program).lastModified())
            return file;
        QTemporaryDir work(program + QStringLiteral(".quenor-XXXXXX"));
        TDatabaseConfig config = DefaultDatabaseConfig();
        config.DataFolder = work.path() + QLatin1Char('/');
        QString created;
        {
            TdmDatabase database(config);
            database.DataDB().CreateDatabase(cTestDataKey);
            created = database.DataDB().DatabaseFileName();
        }
        QFile::remove(file);
        return QFile::rename(created, file) ? file : QString();
    }();
    return fileName;
}

/// Puts a copy of the template where the data database of ADatabase lives, owner-only like a created one.
inline void CopyTemplateDataDatabase(TdmDatabase& ADatabase)
{
    const QString source = TemplateDataDatabase();
    ASSERT_FALSE(source.isEmpty()) << "the template data database could not be made";
    const QString target = ADatabase.DataDB().DatabaseFileName();
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(source, target)) << target.toStdString();
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

/// Both databases in the folder (with a trailing "/"), open: a new meta database and a copy of the template
/// under cTestDataKey. Call it before any other TdmDatabase of the test exists (the template may be made first).
inline std::unique_ptr<TdmDatabase> OpenTestDatabases(const QString& AFolder)
{
    EXPECT_FALSE(TemplateDataDatabase().isEmpty()) << "the template data database could not be made";
    TDatabaseConfig config = DefaultDatabaseConfig();
    config.DataFolder = AFolder;
    auto database = std::make_unique<TdmDatabase>(config);
    database->MetaDB().CreateDatabase();
    database->MetaDB().Connect();
    CopyTemplateDataDatabase(*database);
    database->DataDB().Connect(cTestDataKey);
    return database;
}
