/*
 * Builds the two settings actions, each passing its base a new GUID and an empty expression and
 * keeping its own copy of the settings.
 */
#include "uFluxActions.h"

#include "core/uSupport.h"

TFluxSettingsAction::TFluxSettingsAction(int32_t AType, const TSettings& ASettings)
    : TFluxAction(NewGuidString(), AType, QString())
    , FSettings(ASettings)
{}

TFluxConnectionSettingsAction::TFluxConnectionSettingsAction(int32_t AType,
                                                             const TConnectionSettings& AConnectionSettings)
    : TFluxAction(NewGuidString(), AType, QString())
    , FConnectionSettings(AConnectionSettings)
{}
