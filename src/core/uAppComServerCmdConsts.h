#pragma once

#include <cstdint>

// Command numbers shared with the server (the operation Request carries them as 32-bit integers) and the
// types of the dispatcher's local actions. This is the one registry of these numbers.

// Contacts
inline constexpr int32_t cCmdContactsFavorites = 1;
inline constexpr int32_t cCmdContactsRecent = 2;
inline constexpr int32_t cCmdContactsSearch = 3;
inline constexpr int32_t cCmdContactsOfCategory = 4;
inline constexpr int32_t cCmdCategories = 5;

// Workflows and follow-ups
inline constexpr int32_t cCmdWorkflowInbox = 6;
inline constexpr int32_t cCmdWorkflowInProgress = 7;
inline constexpr int32_t cCmdWorkflowStartedByMe = 8;
inline constexpr int32_t cCmdFollowUpsOpen = 9;

// Filing plan
inline constexpr int32_t cCmdFolderObjectsFavorites = 10;
inline constexpr int32_t cCmdFolderObjectsRecent = 11;
inline constexpr int32_t cCmdFolderObjectsSearch = 12;
inline constexpr int32_t cCmdFolderObjectsOfFolder = 13;
inline constexpr int32_t cCmdFolders = 14;

// Object dialogs (16 is not used by the client)
inline constexpr int32_t cCmdDocumentPreview = 15;
inline constexpr int32_t cCmdBriefcaseTabs = 17;
inline constexpr int32_t cCmdBriefcaseTabDocuments = 18;
inline constexpr int32_t cCmdDocumentMeta = 19;
inline constexpr int32_t cCmdDocumentContacts = 20;
inline constexpr int32_t cCmdDocumentBriefcaseTabs = 21;
inline constexpr int32_t cCmdBriefcaseMeta = 22;
inline constexpr int32_t cCmdWorkflowMeta = 23;
inline constexpr int32_t cCmdFollowUpMeta = 24;
inline constexpr int32_t cCmdAddresses = 25;
inline constexpr int32_t cCmdFollowUpObjects = 26;
inline constexpr int32_t cCmdPersonMeta = 27;
inline constexpr int32_t cCmdCompanyMeta = 28;
inline constexpr int32_t cCmdAddressMeta = 29;

// E-mail and telephone selection, in the order of TEmailTelephoneType
inline constexpr int32_t cCmdPersonEMail = 30;
inline constexpr int32_t cCmdPersonTelephone = 31;
inline constexpr int32_t cCmdCompanyEMail = 32;
inline constexpr int32_t cCmdCompanyTelephone = 33;
inline constexpr int32_t cCmdLocalContactEMail = 34;
inline constexpr int32_t cCmdLocalContactTelephone = 35;

// Document files for the share button
inline constexpr int32_t cCmdDocumentFileSave = 36;
inline constexpr int32_t cCmdDocumentFileOpen = 37;
inline constexpr int32_t cCmdDocumentFilePrint = 38;
inline constexpr int32_t cCmdDocumentFileShare = 39;

// Address book synchronisation; only for servers with client version above 44
inline constexpr int32_t cCmdAddressBookSync = 40;

// Local actions of the dispatcher, never sent to the server
inline constexpr int32_t cActionSettings = 1000;
inline constexpr int32_t cActionConnectionSettings = 1001;
inline constexpr int32_t cActionStyleChanged = 1002;
inline constexpr int32_t cActionDisconnected = 1003;
