#include "data/link_switches.h"

namespace Kesto::Orvane {

void LinkSwitches::Apply(const Constants& constants) {
    moreGameAndroidActive = ParseBool(constants.MoreGamesAndroid);
    moreGameIOSActive = ParseBool(constants.MoreGamesIOS);
    rateUsEnabled = ParseBool(constants.RateUsActive);
    bannerBgEnabled = ParseBool(constants.BannerBg);
    checkMethode = constants.checkMethode;
    socialAppLink = constants.FacebookApp;
    socialPageLink = constants.FacebookNormal;
}

}  // namespace Kesto::Orvane
