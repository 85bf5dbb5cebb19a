// The host-page domain check, through a method whose every other answer is
// known: an allowed page gets "ERR InvalidParameters" for empty arguments, any
// other page "ERR InvalidDomain".
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "tests/checking/checking_support.h"

namespace checking_tests {
namespace {

using namespace std::string_literals;

const Answer kAllowed = Text(L"ERR InvalidParameters");
const Answer kRefused = Text(L"ERR InvalidDomain");

Answer AskFrom(const wchar_t* page, standin::SiteKind kind = standin::SiteKind::WebBrowser) {
    HostedChecker hosted(page, kind);
    return hosted.IsValidControl(L"", L"");
}

struct Page { std::wstring address; bool allowed; const char* reason; };

// The address as printable text for a failure message.
std::string Shown(const std::wstring& address) {
    std::string shown;
    for (wchar_t c : address) {
        if (c >= 0x20 && c < 0x7F) {
            shown.push_back(static_cast<char>(c));
        } else {
            char escaped[12];
            std::snprintf(escaped, sizeof(escaped), "\\u%04X", static_cast<unsigned>(c));
            shown += escaped;
        }
    }
    return shown.size() > 120 ? shown.substr(0, 60) + "..." + shown.substr(shown.size() - 40) : shown;
}

// Where an address of the table stands. The verdict on it is the same in
// each place: the document that holds the object and the top-level page are
// judged by the same rules, and the other address of the pair is allowed.
enum class Placement {
    ThePage,          // the object is on the page at the address
    FrameInOurPage,   // on a frame at the address, inside a page of the domain
    PageAroundFrame,  // the page at the address holds the frame of the domain the object is on
    NoDocument,       // the site offers no document: the top-level address alone decides
};
const Placement kPlacements[] = {Placement::ThePage, Placement::FrameInOurPage, Placement::PageAroundFrame,
                                 Placement::NoDocument};
const char* Named(Placement placement) {
    switch (placement) {
    case Placement::ThePage: return "the page";
    case Placement::FrameInOurPage: return "a frame in a page of the domain";
    case Placement::PageAroundFrame: return "a page around a frame of the domain";
    case Placement::NoDocument: return "a page whose site offers no document";
    }
    return "?";
}

void Place(standin::StandInSite& site, Placement placement, const std::wstring& address) {
    site.SetDocument(standin::DocumentKind::ThePage);
    switch (placement) {
    case Placement::ThePage: site.SetLocation(address); break;
    case Placement::FrameInOurPage:
        site.SetLocation(kAllowedPage);
        site.SetFrameLocation(address);
        break;
    case Placement::PageAroundFrame:
        site.SetLocation(address);
        site.SetFrameLocation(L"https://frames.talmoren.com/checkup/frame.html");
        break;
    case Placement::NoDocument:
        site.SetLocation(address);
        site.SetDocument(standin::DocumentKind::None);
        break;
    }
}

// Every call answers S_OK with a text, and the check leaves no reference on
// the site nor any browser or document object alive.
void ExpectPages(const Page* begin, const Page* end) {
    const long liveBefore = standin::LiveStandInObjects();
    HostedChecker hosted(L"");
    const LONG references = hosted.Site().References();
    for (const Placement placement : kPlacements) {
        for (const Page* page = begin; page != end; ++page) {
            Place(hosted.Site(), placement, page->address);
            EXPECT_EQ(hosted.IsValidControl(L"", L""), page->allowed ? kAllowed : kRefused)
                << page->reason << ", as " << Named(placement) << ": " << Shown(page->address);
            EXPECT_EQ(hosted.Site().References(), references) << page->reason;
            EXPECT_EQ(standin::LiveStandInObjects(), liveBefore + 1) << page->reason;
        }
    }
}

std::wstring Repeat(std::size_t count, wchar_t c) { return std::wstring(count, c); }

// The conversion code page that the environment asked for (CTest runs this
// program once per locale), or 0 when run by hand.
UINT ExpectedCodePage() {
    const char* expected = std::getenv("TERVAGON_EXPECTED_ACP");
    return expected != nullptr ? static_cast<UINT>(std::strtoul(expected, nullptr, 10)) : 0;
}

TEST(HostDomain, RunsAtTheCodePageItsLocaleAskedFor) {
    const UINT expected = ExpectedCodePage();
    if (expected == 0) GTEST_SKIP() << "TERVAGON_EXPECTED_ACP is not set";
    EXPECT_EQ(GetACP(), expected);
    // The checks convert with the calling thread's code page.
    CPINFOEXW thread{};
    ASSERT_TRUE(GetCPInfoExW(CP_THREAD_ACP, 0, &thread));
    EXPECT_EQ(thread.CodePage, expected);
}

// One table for every road to the verdict, each address judged where it
// stands (see Placement); CTest runs it at code pages 1252, 932 and UTF-8,
// and every verdict is the same at each.
TEST(HostDomain, AnswersPagesOfTheAllowedDomainOnly) {
    // 2083 narrow characters are kept; these prefixes put the end of the host
    // just before, at and after the cut.
    const std::wstring upTo2083 = L"http://" + Repeat(2059, L'u') + L"@www.talmoren.com";
    const std::wstring upTo2082 = L"http://" + Repeat(2058, L'u') + L"@www.talmoren.com";
    const std::wstring allowedPath = L"http://www.talmoren.com/";
    const Page pages[] = {
        // What the domain's pages get, and keep.
        {L"http://www.talmoren.com/", true, "a page of the domain"},
        {L"https://support.talmoren.com/check?c=1#top", true, "query and fragment"},
        {L"http://a.b.c.talmoren.com/x", true, "any depth"},
        {L"HTTP://WWW.TALMOREN.COM/", true, "any letter case"},
        {L"hTTpS://Support.TalMoren.Com/", true, "any letter case in the scheme"},
        {L"http://www.talmoren.com", true, "no path"},
        {L"https://www.talmoren.com?x=1", true, "a query right after the host"},
        {L"https://www.talmoren.com#top", true, "a fragment right after the host"},
        {L"http://x-1.talmoren.com/", true, "hyphen and digit"},
        {L"http://user@www.talmoren.com/", true, "user name"},
        {L"http://user:secret@www.talmoren.com/page", true, "user name and password"},
        {L"http://u%40x;y@www.talmoren.com/", true, "escapes in the user part"},
        {L"http://evil.example:80@www.talmoren.com/", true, "a user part that looks like a host and port"},
        {L"http://www.talmoren.com/p%C3%A9/?a=b", true, "escapes in the path"},
        {L"http://www.talmoren.com/\u30B5\u30DD\u30FC\u30C8/\u30DA\u30FC\u30B8.html", true, "localized path"},
        {L"http://www.talmoren.com/\u00E9t\u00E9/", true, "Latin-1 path"},
        {L"http://www.talmoren.com/\U0001F600", true, "emoji in the path"},
        {L"http://www.talmoren.com/\xD800x", true, "unpaired surrogate in the path"},
        {L"http://www.talmoren.com/a\\b", true, "backslash in the path"},
        {L"http://www.talmoren.com/a\tb", true, "tab in the path"},
        {L"http://www.talmoren.com/a\r\nb", true, "CR LF in the path"},
        {L"http://www.talmoren.com/?next=evil.example@x", true, "'@' in the query"},
        {L"http://www.talmoren.com/#@evil.example", true, "'@' in the fragment"},
        {L"http://www.talmoren.com/a b", true, "space in the path"},

        // Refusals that were already made.
        {L"http://talmoren.com/", false, "the bare domain"},
        {L"http://www.talmoren.com./", false, "trailing dot"},
        {L"http://xtalmoren.com/", false, "look-alike label"},
        {L"http://w.x-talmoren.com/", false, "look-alike label"},
        {L"http://www.talmoren.co/", false, "other suffix"},
        {L"http://www.talmoren.com.evil.example/", false, "only the last two labels count"},
        {L"http://www.talmoren.com:80/", false, "port"},
        {L"https://www.talmoren.com:443/", false, "port"},
        {L"http://www.talmoren.com:/", false, "empty port"},
        {L"http://192.168.0.1/", false, "IPv4 address"},
        {L"http://[::1]/", false, "IPv6 address"},
        {L"file:///C:/pages/www.talmoren.com/check.html", false, "a local file"},
        {L"about:blank", false, "a blank page"},
        {L"", false, "no address"},
        {L"www.talmoren.com", false, "not a URL"},
        {L"http://www.talmoren.com@evil.example/", false, "suffix in the user name"},
        {L"http://www.talmoren.com:pw@evil.example/", false, "suffix in the user name"},
        {L"http://evil.example/www.talmoren.com", false, "suffix in the path"},
        {L"http://evil.example/?next=www.talmoren.com", false, "suffix in the query"},
        {L"http://evil.example?www.talmoren.com", false, "suffix in the query"},
        {L"http://evil.example/#www.talmoren.com", false, "suffix in the fragment"},
        {L"http://evil.example#www.talmoren.com", false, "suffix in the fragment"},
        {L"http://evil.example:80.talmoren.com/", false, "suffix in the port"},
        {L"https://evil.example:443.talmoren.com/page", false, "suffix in the port"},
        {L"http://evil.example:.talmoren.com/", false, "suffix in the port"},
        {L"http://:80.talmoren.com/", false, "suffix in the port"},
        {L"http://evil.example%2ewww.talmoren.com/", false, "escaped dot in the host"},
        {L"http://www.tal\u00ADmoren.com/", false, "a soft hyphen that a locale comparison ignores"},
        {L"http://a@b@www.talmoren.com/", false, "two user parts"},

        // Characters that a code page lacks: judged as the browser gave them.
        {L"http://www.t\u0101lmoren.com/", false, "a-macron reads as 'a' at 1252"},
        {L"http://www.talm\u00F6ren.com/", false, "o-umlaut in the host"},
        {L"http://www.talmoren.\u0441om/", false, "Cyrillic es"},
        {L"http://www.talmoren\uFF0Ecom/", false, "full-width full stop"},
        {L"http://www.talmoren.com\uFF0F.evil.example/", false, "full-width solidus reads as '/'"},
        {L"http://www.talmoren.com\u2215.evil.example/", false, "division slash reads as '/'"},
        {L"http://www.talmoren.com\u3002evil.example/", false, "ideographic full stop reads as '?'"},
        {L"http://www.talmoren.com\uFF03.evil.example/", false, "full-width number sign"},
        {L"http://www.talmoren.com\uFF1F.evil.example/", false, "full-width question mark"},
        {L"http://evil.example\uFF20www.talmoren.com/", false, "full-width commercial at"},
        {L"http://www.talmoren.com\xD800.evil.example/", false, "unpaired surrogate reads as '?'"},
        {L"http://www.talmoren.com\xDC00.evil.example/", false, "unpaired low surrogate"},
        {L"http://www.talmoren.com\U0001F600.evil.example/", false, "emoji reads as '?'"},
        {L"http://www.talmoren.com\u00A0/", false, "no-break space after the host"},
        {L"http://\u00FCser@www.talmoren.com/", false, "non-ASCII in the user part"},
        {L"http\uFF1A//www.talmoren.com/", false, "full-width colon in the scheme"},
        {L"\u0127ttp://www.talmoren.com/", false, "non-ASCII in the scheme"},

        // Only http and https.
        {L"about://www.talmoren.com/<script>x()</script>", false, "about: writes its own page"},
        {L"javascript://www.talmoren.com/%0aalert(1)", false, "javascript: runs the address"},
        {L"data://www.talmoren.com/,<b>x</b>", false, "data:"},
        {L"file://www.talmoren.com/share/x.htm", false, "a file share"},
        {L"res://www.talmoren.com/x.htm", false, "res:"},
        {L"ms-its://www.talmoren.com/x.htm", false, "ms-its:"},
        {L"mk://www.talmoren.com/x.htm", false, "mk:"},
        {L"ftp://www.talmoren.com/x.htm", false, "ftp:"},
        {L"zz://www.talmoren.com/", false, "unknown scheme"},
        {L"httpx://www.talmoren.com/", false, "unknown scheme"},
        {L"view-source:http://www.talmoren.com/", false, "view-source:"},
        {L"http:www.talmoren.com", false, "no '//' after the scheme"},
        {L"http:/www.talmoren.com/", false, "one '/' after the scheme"},
        {L"http:\\\\www.talmoren.com\\", false, "backslashes after the scheme"},
        {L"http:/\\www.talmoren.com/", false, "a backslash for the second '/'"},
        {L"https:///www.talmoren.com/", false, "empty authority"},
        {L" http://www.talmoren.com/", false, "leading space"},
        {L"\thttp://www.talmoren.com/", false, "leading tab"},

        // Separators that the parser and a browser read differently.
        {L"http://evil.example\\@www.talmoren.com/", false, "backslash before '@'"},
        {L"http://evil.example\\.www.talmoren.com/", false, "backslash in the host"},
        {L"http://evil.example\\www.talmoren.com/", false, "backslash in the host"},
        {L"http://www.talmoren.com\\.evil.example/", false, "backslash after the host"},
        {L"http://evil.example?@www.talmoren.com/", false, "'?' before '@'"},
        {L"http://evil.example?x@www.talmoren.com/", false, "'?' before '@'"},
        {L"http://evil.example#@www.talmoren.com/", false, "'#' before '@'"},
        {L"http://evil.example/@www.talmoren.com/", false, "'/' before '@'"},

        // NULs, tabs and line ends.
        {L"http://www.talmoren.com\0.evil.example/"s, false, "NUL in the host"},
        {L"http://www.talmoren.com/\0"s, false, "NUL in the path"},
        {L"\0http://www.talmoren.com/"s, false, "NUL first"},
        {L"http://www.tal\tmoren.com/", false, "tab in the host"},
        {L"http://www.talmoren.com\t.evil.example/", false, "tab in the host"},
        {L"http://evil.example\r\n@www.talmoren.com/", false, "CR LF in the authority"},
        {L"http://www.talmoren.com\n/", false, "line feed after the host"},

        // Empty labels.
        {L"http://.www.talmoren.com/", false, "empty first label"},
        {L"http://a..b.talmoren.com/", false, "empty inner label"},
        {L"http://www..talmoren.com/", false, "empty label before the suffix"},
        {L"http://.talmoren.com/", false, "empty label before the suffix"},
        {L"http://www.talmoren..com/", false, "empty label in the suffix"},

        // Long addresses: 2083 narrow characters are kept.
        {allowedPath + L"check?" + Repeat(3000, L'q'), true, "the cut well after the host"},
        {L"http://evil.example/check?" + Repeat(3000, L'q'), false, "a foreign page, cut after the host"},
        {upTo2082 + L"/rest-of-the-path", true, "the cut just after the '/' that ends the host"},
        {upTo2083 + L"/", false, "the cut at the '/' that ends the host: not judged"},
        {upTo2083 + L".evil.example/", false, "the cut inside the host"},
        {L"http://" + Repeat(3000, L'u') + L"@www.talmoren.com/", false, "the cut before the host"},
        {allowedPath + Repeat(1100, L'\u30B5'), true, "a localized path cut inside a character"},
        {allowedPath + Repeat(1100, L'\u30B5') + L"/x", true, "a localized path cut inside a character"},
        {L"http://evil.example/" + Repeat(1100, L'\u30B5'), false, "a foreign page with a long localized path"},
        {allowedPath + Repeat(600, L'\u30B5'), true, "3 bytes a character under UTF-8, converted whole"},
        {allowedPath + Repeat(2100, L'\xD83D'), true, "unpaired surrogates across the cut"},
        {allowedPath + Repeat(700, L'x') + L"\U0001F600" + Repeat(2000, L'y'), true, "a surrogate pair before the cut"},
    };
    static_assert(std::size(pages) >= 100);
    ExpectPages(std::begin(pages), std::end(pages));
}

// The top-level page and the document that holds the object must both be
// pages of the domain, for every method. A site that offers no document
// leaves the verdict to the top-level page, as before.
TEST(HostDomain, AnswersOnlyWhenThePageAndTheDocumentHoldingTheObjectAreAllowed) {
    using standin::DocumentKind;
    const wchar_t* ours = kAllowedPage;
    const wchar_t* foreign = L"https://evil.example/framing.html";
    struct Holding { const wchar_t* page; DocumentKind document; const wchar_t* frame; HRESULT documentStatus; bool allowed; const char* reason; };
    const Holding holdings[] = {
        {ours, DocumentKind::Frame, L"https://ads.example.net/banner.html", S_OK, false, "a foreign frame in our page"},
        {ours, DocumentKind::Frame, L"https://www.talmoren.com.evil.example/", S_OK, false, "a look-alike frame in our page"},
        {foreign, DocumentKind::Frame, L"https://support.talmoren.com/checkup/", S_OK, false, "our frame in a foreign page"},
        {ours, DocumentKind::Frame, L"https://help.talmoren.com/frame.html", S_OK, true, "our frame in our page"},
        {ours, DocumentKind::Frame, L"about:blank", S_OK, false, "a blank frame in our page"},
        {ours, DocumentKind::Frame, L"javascript:'<b>x</b>'", S_OK, false, "a frame written by script"},
        {ours, DocumentKind::Frame, L"https://help.talmoren.com:8443/", S_OK, false, "our host on a port"},
        {ours, DocumentKind::Frame, L"", S_OK, false, "a frame with an empty address"},
        {ours, DocumentKind::Frame, nullptr, S_OK, false, "a frame that reports no address"},
        {ours, DocumentKind::Frame, ours, E_ACCESSDENIED, false, "a frame whose address can't be read"},
        {ours, DocumentKind::ThePage, nullptr, E_FAIL, false, "a page document whose address can't be read"},
        {ours, DocumentKind::ThePage, nullptr, S_OK, true, "the object on our page itself"},
        {foreign, DocumentKind::ThePage, nullptr, S_OK, false, "the object on a foreign page itself"},
        {ours, DocumentKind::None, nullptr, S_OK, true, "no document: our page decides"},
        {foreign, DocumentKind::None, nullptr, S_OK, false, "no document: a foreign page decides"},
        {ours, DocumentKind::NoContainer, nullptr, S_OK, true, "a client site without container: our page decides"},
        {foreign, DocumentKind::NoContainer, nullptr, S_OK, false, "a client site without container: a foreign page"},
        {ours, DocumentKind::NotADocument, nullptr, S_OK, true, "a container that is no document: our page decides"},
        {foreign, DocumentKind::NotADocument, nullptr, S_OK, false, "a container that is no document: a foreign page"},
    };
    for (const Holding& h : holdings) {
        HostedChecker hosted(h.page);
        hosted.Site().SetDocument(h.document);
        if (h.document == DocumentKind::Frame) hosted.Site().SetFrameLocation(h.frame);
        hosted.Site().SetDocumentStatus(h.documentStatus);
        EXPECT_EQ(hosted.IsValidControl(L"", L""), h.allowed ? kAllowed : kRefused) << h.reason;
        EXPECT_EQ(hosted.GetControlVersion(L""), h.allowed ? kAllowed : kRefused) << h.reason;
        const Answer package = hosted.GetPackageVersion();
        EXPECT_EQ(package.status, S_OK) << h.reason;
        EXPECT_EQ(package == kRefused, !h.allowed) << h.reason;
    }
}

TEST(HostDomain, ArgumentsOfAnAllowedPageConvertWholeAtThisCodePage) {
    // Nine characters that take 3 bytes each under UTF-8, 2 at 932.
    Registrations registrations;
    const std::string guid = TestGuid(0xA0);
    registrations.Machine(guid).InprocServer(fixtures::FixturePath(fixtures::kVersionedServer));
    HostedChecker hosted;
    EXPECT_EQ(hosted.IsValidControl(Wide(guid), Repeat(9, L'\u30B5')), Text(L"false"));
    EXPECT_EQ(hosted.IsValidControl(Wide(guid), L"1.0.0.1"), Text(L"true"));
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
    // Their sites offer a document of the domain: without a browser that
    // shows the page, it is not enough.
    EXPECT_EQ(AskFrom(kAllowedPage, standin::SiteKind::NotABrowser), kRefused);
    EXPECT_EQ(AskFrom(kAllowedPage, standin::SiteKind::NoServiceProvider), kRefused);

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
    // So does the document that holds the object now.
    hosted.Site().SetLocation(kAllowedPage);
    hosted.Site().SetFrameLocation(L"http://evil.example/");
    EXPECT_EQ(hosted.IsValidControl(L"", L""), kRefused);
    hosted.Site().SetDocument(standin::DocumentKind::ThePage);
    EXPECT_EQ(hosted.IsValidControl(L"", L""), kAllowed);

    // A site replaced between calls takes effect at the next call.
    platform::ComRef<standin::StandInSite> other(standin::StandInSite::Create(standin::SiteKind::WebBrowser, kAllowedPage));
    hosted.Checker().ReplaceSite(other->AsUnknown());
    other.Reset();
    EXPECT_EQ(hosted.IsValidControl(L"", L""), kAllowed);
    hosted.Checker().ReplaceSite(nullptr);
    EXPECT_EQ(hosted.IsValidControl(L"", L""), kRefused);
}

TEST(HostDomain, NoReferenceOutlivesTheCheck) {
    const long before = standin::LiveStandInObjects();
    {
        HostedChecker hosted(kAllowedPage);
        EXPECT_EQ(hosted.Checker().VerifyHostDomain(), S_OK);
        // Only the site itself is alive: the browser and the document the
        // check asked for are gone.
        EXPECT_EQ(standin::LiveStandInObjects(), before + 1);
        EXPECT_EQ(hosted.Checker().Site(), hosted.Site().AsUnknown());

        // Handing the checker the site it holds keeps its one reference; a
        // new site takes the old one's place, and the old one is given back.
        const LONG references = hosted.Site().References();
        hosted.Checker().ReplaceSite(hosted.Site().AsUnknown());
        EXPECT_EQ(hosted.Site().References(), references);
        platform::ComRef<standin::StandInSite> other(standin::StandInSite::Create(standin::SiteKind::WebBrowser, kAllowedPage));
        hosted.Checker().ReplaceSite(other->AsUnknown());
        EXPECT_EQ(hosted.Site().References(), references - 1);
        EXPECT_EQ(other->References(), 2);
        EXPECT_EQ(hosted.Checker().Site(), other->AsUnknown());
    }
    // The checker released its site when it went.
    EXPECT_EQ(standin::LiveStandInObjects(), before);
}

}  // namespace
}  // namespace checking_tests
