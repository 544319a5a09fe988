#pragma once
// LinkSwitches: the link constants in force once GameManager::UpdateConstants has applied them (one
// second after the loader asks): the four switches, the check method and the social page's links. The
// settings' rating and social buttons read them. All false or empty until then. Main thread only.

#include <cstdint>
#include <string>

#include "data/link_constants.h"
#include "engine/service.h"

namespace Kesto::Orvane {

class LinkSwitches final : public Engine::Service<LinkSwitches> {
public:
    // Takes the switches, the check method and the social links of `constants`.
    void Apply(const Constants& constants);

    bool moreGameAndroidActive = false;
    bool moreGameIOSActive = false;
    bool rateUsEnabled = false;
    bool bannerBgEnabled = false;
    std::int32_t checkMethode = 0;
    // The social page's links from the link constants (empty: none); the settings' social button.
    std::string socialAppLink;
    std::string socialPageLink;
};

}  // namespace Kesto::Orvane
