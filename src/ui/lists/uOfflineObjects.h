#pragma once

class TdmMain;
class TfamListBase;

/// Fills the folder objects list with the documents and briefcases kept for offline use by the user of the
/// current server, newest first, from the dispatcher's offline store; they open as any folder object does.
/// Without a store (or before the first login) the list is empty.
void ShowOfflineObjects(TfamListBase& AList, TdmMain& ADispatcher);
