#pragma once

#include "uDemoWorld.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// The demo server's answers about contacts: persons and companies, their categories, addresses, e-mail
// addresses and telephone numbers, the contacts linked to a document, and the list the address book syncs.
namespace Demo {
using TContactFilter = std::function<bool(int AId, const QString& AName, const QList<int>& ACategories)>;

/// Table A: the persons and companies AWhere takes, in the order of AOrder (other IDs are skipped), without
/// one the persons first, then the companies.
[[nodiscard]] QByteArray Contacts(const TContactFilter& AWhere, const QList<int>& AOrder = {});
/// The categories below AParent (0: the top ones).
[[nodiscard]] QByteArray Categories(int AParent);
/// The addresses AWhere takes, as a table called ATable.
[[nodiscard]] QByteArray Addresses(const std::function<bool(const TAddress&)>& AWhere, const char* ATable);
[[nodiscard]] QByteArray PersonRecord(int AId);
[[nodiscard]] QByteArray CompanyRecord(int AId);
/// Table M: the e-mail addresses or telephone numbers of a person, a company or (ALocal) a contact linked to
/// a document. Addresses of a person also list those of the person's company, with the person named.
[[nodiscard]] QByteArray EmailTelephone(int AOwner, bool AEmail, bool ALocal);
/// The contacts linked to the document.
[[nodiscard]] QByteArray LinkedContacts(int ADocument);
/// Table N: one row per address of a contact, so a contact with several addresses spans several rows.
[[nodiscard]] QByteArray SyncContacts();
} // namespace Demo
