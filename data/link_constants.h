#pragma once
// The link constants: a few switches and the advert interval, refreshed from an XML file on the content
// server at start-up (Constants, XMLParsing).
//
// The XML: every element DATA/LINKS holds the children ADI (decimal), ADSID (text), CHECK_MTD
// (integer), MGS_ANDROID, MGS_IOS, RATE_US_ACTIVE, BBG (texts, "true"/"false"), and optionally
// SOCIAL_APP and SOCIAL_PAGE (the links of the game's social page: in its app, and on the web; where
// present they replace the deployment's); other children are ignored and each LINKS element overwrites
// the values, so the last one wins. A document that is
// not well-formed, a number that does not parse or a missing child stops the reading there: the values
// already copied stay and the constants are not applied.

#include <cstdint>
#include <string>
#include <string_view>

#include "data/content_server.h"
#include "engine/node.h"
#include "engine/web.h"

namespace Kesto::Orvane {

// Link constants of the start-up scene (construction defaults below).
struct Constants {
    std::string serverLink = ContentServer::Url("/Tavik/Lyrastep/GameConfig.xml");
    std::string FacebookApp;  // the maker's social page links: deployment settings
    std::string FacebookNormal;
    float AdsInterval = 30.0f;
    std::string AdsID;
    std::int32_t checkMethode = 0;
    std::string MoreGamesAndroid = "false";
    std::string MoreGamesIOS = "false";
    std::string RateUsActive = "false";
    std::string BannerBg = "false";
};

// Copies the values of the XML's LINKS elements into `constants`. True when the document is well-formed
// and every LINKS element read completely (none at all included); false with one log line at the first
// fault, the values copied before it kept.
bool UpdateLinks(std::string_view xml, Constants& constants);

// "true"/"false" in any letter case; anything else is false.
bool ParseBool(std::string_view text);

// Start-up scene component: when it becomes active, fetches the link constants (when the network is
// reachable) and then asks GameManager to apply them; offline it applies the defaults at once, all but
// the advert interval, which stays the configuration's.
class XMLParsing final : public Engine::Component {
public:
    explicit XMLParsing(Constants& linkConstants) : constants(linkConstants) {}
    ~XMLParsing() override;

    void OnEnable() override;
    void OnDisable() override;

    // The downloaded body (or the transport error) of the link-constants file.
    void OnDownloaded(const Engine::WebResponse& response);

private:
    Constants& constants;
    Engine::WebRequest request;
};

}  // namespace Kesto::Orvane
