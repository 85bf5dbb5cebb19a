// The host-page domain check, through a method whose every other answer is
// known: an allowed page gets "ERR InvalidParameters" for empty arguments, any
// other page "ERR InvalidDomain".
#include <gtest/gtest.h>

#include <string>

#include "tests/checking/checking_support.h"

namespace checking_tests {
namespace {

const Answer kAllowed = Text(L"ERR InvalidParameters");
const Answer kRefused = Text(L"ERR InvalidDomain");

Answer AskFrom(const wchar_t* page, fixtures::SiteKind kind = fixtures::SiteKind::WebBrowser) {
    HostedChecker hosted(page, kind);
    return hosted.IsValidControl(L"", L"");
}

struct Page {
    std::wstring address;
    bool allowed;
};

void ExpectPages(const Page* begin, const Page* end) {
    for (const Page* page = begin; page != end; ++page)
        EXPECT_EQ(AskFrom(page->address.c_str()), page->allowed ? kAllowed : kRefused) << "page: " << std::string(page->address.begin(), page->address.end());
}

TEST(HostDomain, AnswersPagesOfTheAllowedDomainOnly) {
    const Page pages[] = {
        {L"http://www.talmoren.com/", true},
        {L"https://support.talmoren.com/check?c=1#top", true},
        {L"http://a.b.c.talmoren.com/x", true},
        {L"HTTP://WWW.TALMOREN.COM/", true},  // any letter case
        {L"http://www.talmoren.com", true},   // no path
        {L"http://user@www.talmoren.com/", true},
        {L"http://user:secret@www.talmoren.com/page", true},
        {L"http://talmoren.com/", false},  // the bare domain
        {L"http://www.talmoren.com./", false},
        {L"http://xtalmoren.com/", false},
        {L"http://w.x-talmoren.com/", false},
        {L"http://www.talmoren.com.evil.example/", false},
        {L"http://www.talmoren.com:80/", false},  // a port is part of the host text
        {L"http://192.168.0.1/", false},
        {L"file:///C:/pages/www.talmoren.com/check.html", false},
        {L"about:blank", false},
        {L"", false},
        {L"www.talmoren.com", false},  // not a URL
    };
    ExpectPages(std::begin(pages), std::end(pages));
}

TEST(HostDomain, RefusesTheSuffixAnywhereButInTheHostName) {
    const Page pages[] = {
        {L"http://www.talmoren.com@evil.example/", false},  // user name
        {L"http://www.talmoren.com:pw@evil.example/", false},
        {L"http://evil.example/www.talmoren.com", false},  // path
        {L"http://evil.example/?next=www.talmoren.com", false},  // query
        {L"http://evil.example?www.talmoren.com", false},
        {L"http://evil.example/#www.talmoren.com", false},  // fragment
        {L"http://evil.example#www.talmoren.com", false},
        {L"http://evil.example:80.talmoren.com/", false},  // port
        {L"https://evil.example:443.talmoren.com/page", false},
        {L"http://evil.example:.talmoren.com/", false},
        {L"http://:80.talmoren.com/", false},
        {L"http://evil.example\\www.talmoren.com/", false},
        {L"http://evil.example%2ewww.talmoren.com/", false},
        {L"http://.talmoren.com/", false},
        {L"http://www.tal\u00ADmoren.com/", false},  // a soft hyphen that a locale comparison ignores
    };
    ExpectPages(std::begin(pages), std::end(pages));
}

TEST(HostDomain, LongAddressesAreCutBeforeTheyAreSplit) {
    // The host comes early, so a long query doesn't hide it.
    const std::wstring longPage = L"http://www.talmoren.com/check?" + std::wstring(3000, L'q');
    EXPECT_EQ(AskFrom(longPage.c_str()), kAllowed);
    const std::wstring longForeign = L"http://evil.example/check?" + std::wstring(3000, L'q');
    EXPECT_EQ(AskFrom(longForeign.c_str()), kRefused);

    // A host that runs into the cut can't be judged: here the 2083 characters
    // kept end just after ".talmoren.com", and the real host goes on.
    const std::wstring prefix = L"http://" + std::wstring(2059, L'u') + L"@www.talmoren.com";
    ASSERT_EQ(prefix.size(), 2083u);
    EXPECT_EQ(AskFrom((prefix + L".evil.example/").c_str()), kRefused);
    EXPECT_EQ(AskFrom((prefix + L"/").c_str()), kRefused);  // the path is cut off too: not judged
    const std::wstring shorter = L"http://" + std::wstring(2058, L'u') + L"@www.talmoren.com/";
    EXPECT_EQ(AskFrom((shorter + L"rest-of-the-path").c_str()), kAllowed);
}

TEST(HostDomain, ContainersThatAreNotBrowsersAreRefused) {
    EXPECT_EQ(AskFrom(kAllowedPage, fixtures::SiteKind::NotABrowser), kRefused);
    EXPECT_EQ(AskFrom(kAllowedPage, fixtures::SiteKind::NoServiceProvider), kRefused);

    HostedChecker noAddress(nullptr);
    EXPECT_EQ(noAddress.IsValidControl(L"", L""), kRefused);

    HostedChecker failing(kAllowedPage);
    failing.Site().SetLocationStatus(E_ACCESSDENIED);
    EXPECT_EQ(failing.IsValidControl(L"", L""), kRefused);

    ControlChecker siteless;
    EXPECT_EQ(siteless.VerifyHostDomain(), E_FAIL);
    EXPECT_EQ(Ask([&](BSTR* out) { return siteless.getPackageVersion(out); }), kRefused);
}

TEST(HostDomain, EveryMethodChecksFirstAndAfresh) {
    HostedChecker hosted(L"http://evil.example/");
    // Before any argument is looked at.
    EXPECT_EQ(hosted.IsValidControl(L"", L""), kRefused);
    EXPECT_EQ(hosted.GetControlVersion(L"not a guid"), kRefused);
    EXPECT_EQ(hosted.GetPackageVersion(), kRefused);
    EXPECT_EQ(hosted.Site().LocationRequests(), 3);

    // The page the browser shows now counts; nothing was kept.
    hosted.Site().SetLocation(kAllowedPage);
    EXPECT_EQ(hosted.IsValidControl(L"", L""), kAllowed);
    hosted.Site().SetLocation(L"http://evil.example/");
    EXPECT_EQ(hosted.IsValidControl(L"", L""), kRefused);

    // A site replaced between calls takes effect at the next call.
    fixtures::StandInSite* other = fixtures::StandInSite::Create(fixtures::SiteKind::WebBrowser, kAllowedPage);
    hosted.Checker().ReplaceSite(other->AsUnknown());
    other->Release();
    EXPECT_EQ(hosted.IsValidControl(L"", L""), kAllowed);
    hosted.Checker().ReplaceSite(nullptr);
    EXPECT_EQ(hosted.IsValidControl(L"", L""), kRefused);
}

TEST(HostDomain, NoReferenceOutlivesTheCheck) {
    const long before = fixtures::LiveStandInObjects();
    {
        HostedChecker hosted(kAllowedPage);
        EXPECT_EQ(hosted.Checker().VerifyHostDomain(), S_OK);
        // Only the site itself is alive: the browser the check asked for is gone.
        EXPECT_EQ(fixtures::LiveStandInObjects(), before + 1);
        EXPECT_EQ(hosted.Checker().Site(), hosted.Site().AsUnknown());
    }
    // The checker released its site when it went.
    EXPECT_EQ(fixtures::LiveStandInObjects(), before);
}

}  // namespace
}  // namespace checking_tests
