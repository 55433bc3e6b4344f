/*
 * Keeps the cookies of the process in one libcurl share and trims them to the limits. Transfers
 * fill the share by themselves; NoteSet() then adds the hosts of their Set-Cookie lines to an
 * estimate, and once that passes a limit Bound() lists the real cookies, gives each an age, picks
 * the survivors and rewrites the store if some were dropped. The ages are kept here and matched to
 * libcurl's listing by host, path and name. One mutex guards this bookkeeping and the listing
 * handle, while a separate set serves libcurl's own lock callbacks.
 */
#include "net/cookie_store.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>

#include "net/curl_handles.h"
#include "text/ascii.h"

namespace varnel {
namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";
constexpr CookieLimits kLimits;

// Empty fields are kept, so a cookie line with an empty value still splits into seven; text
// without a separator gives one field.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    for (std::size_t at; (at = text.find(separator)) != std::string_view::npos;) {
        fields.push_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    fields.push_back(text);
    return fields;
}

std::string HostKey(std::string_view domain) {
    if (domain.starts_with('.')) {
        domain.remove_prefix(1);
    }
    return LowerAscii(domain);
}

// The value is left out, so a cookie set again with a new value keeps its first age.
std::string AgeKey(const StoredCookie& cookie) {
    return cookie.host + '\t' + cookie.path + '\t' + cookie.name;
}

// The share handle with its locks, an easy handle attached to it for listing and rebuilding the
// store, and the estimate of the store's size.
class CookieStore {
  public:
    CookieStore() {
        if (curl_ == nullptr) {
            return;
        }
        share_.reset(curl_->shareInit());
        lister_.reset(curl_->easyInit());
        // Any failure clears both handles. The other methods test `share_` alone, so it must never
        // be set without a working `lister_`.
        if (!share_ || !lister_ ||
            curl_->shareSetopt(share_.get(), CURLSHOPT_LOCKFUNC, &Lock) != CURLSHE_OK ||
            curl_->shareSetopt(share_.get(), CURLSHOPT_UNLOCKFUNC, &Unlock) != CURLSHE_OK ||
            curl_->shareSetopt(share_.get(), CURLSHOPT_USERDATA, this) != CURLSHE_OK ||
            curl_->shareSetopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) !=
                CURLSHE_OK ||
            curl_->easySetopt(lister_.get(), CURLOPT_SHARE, share_.get()) != CURLE_OK) {
            lister_.reset();
            share_.reset();
        }
    }
    ~CookieStore() {
        lister_.reset();  // detaches from the share before the share goes
        share_.reset();
    }
    CookieStore(const CookieStore&) = delete;
    CookieStore& operator=(const CookieStore&) = delete;

    CURLSH* Share() const { return share_.get(); }

    std::vector<std::string> Snapshot() {
        if (!share_) {
            return {};
        }
        // libcurl's locks cover single calls; this one keeps `lister_` to one thread and hides a
        // half-finished Replace() from the listing.
        const std::lock_guard lock(boundMutex_);
        return Lines();
    }

    void Restore(const std::vector<std::string>& lines) {
        if (!share_) {
            return;
        }
        const std::lock_guard lock(boundMutex_);
        Replace(lines);
    }

    void NoteSet(const std::vector<std::string>& hosts) {
        if (!share_ || hosts.empty()) {
            return;
        }
        const std::lock_guard lock(boundMutex_);
        // Each line counts as a new cookie even if it replaced one, so the estimate may run high;
        // Bound() then finds nothing to drop and sets it right.
        bool mayBeOver = (estimatedTotal_ += hosts.size()) > kLimits.total;
        for (const std::string& host : hosts) {
            noted_[host].push_back(nextAge_++);
            // The increment stands left of `||` so that it happens for every host, even when a
            // limit is already known to be passed.
            mayBeOver = ++estimatedPerHost_[host] > kLimits.perHost || mayBeOver;
        }
        if (mayBeOver) {
            Bound();
        }
    }

  private:
    void Bound() {
        std::vector<StoredCookie> stored = List();
        const std::size_t count = stored.size();
        CookieLimits limits = kLimits;
        // With 3,001 cookies at most 2,700 stay, which leaves room for 300 more before the total
        // calls for another purge. A store over a per-host limit alone keeps the full total.
        if (count > limits.total) {
            limits.total = limits.totalAfterPurge;
        }
        const std::vector<StoredCookie> kept = CookiesWithinLimits(std::move(stored), limits);
        // CookiesWithinLimits() can only drop cookies, so an equal count means the same set and
        // the rewrite can be skipped.
        if (kept.size() != count) {
            Rebuild(kept);
        }
        // The noted numbers are used up once the survivors have their ages. A dropped cookie is
        // forgotten here, so if it is set again it counts as new.
        ages_.clear();
        noted_.clear();
        estimatedPerHost_.clear();
        for (const StoredCookie& cookie : kept) {
            ages_.emplace(AgeKey(cookie), cookie.age);
            ++estimatedPerHost_[cookie.host];
        }
        estimatedTotal_ = kept.size();
    }

    // Every cookie in the store, each with its age. A cookie new to the store takes the number
    // of a Set-Cookie line noted for its host since the last listing: within one host libcurl
    // lists cookies in the order they were set, and a host's last lines made its new cookies
    // (the others replaced cookies it had).
    std::vector<StoredCookie> List() {
        std::vector<StoredCookie> cookies;
        std::map<std::string, std::size_t> newPerHost;
        for (const std::string& line : Lines()) {
            if (std::optional<StoredCookie> cookie = ParseCookieLine(line)) {
                // First pass: counts the new cookies of each host, which the second pass needs to
                // match them to the noted lines from the end.
                newPerHost[cookie->host] += ages_.contains(AgeKey(*cookie)) ? 0 : 1;
                cookies.push_back(std::move(*cookie));
            }
        }
        for (StoredCookie& cookie : cookies) {
            const auto known = ages_.find(AgeKey(cookie));
            cookie.age = known != ages_.end()
                             ? known->second
                             : NewCookieAge(cookie.host, newPerHost[cookie.host]--);
        }
        return cookies;
    }

    // The age of the new cookie of `host` that has `newerOnes` - 1 new cookies after it.
    std::uint64_t NewCookieAge(const std::string& host, std::size_t newerOnes) {
        const std::vector<std::uint64_t>& noted = noted_[host];
        return newerOnes <= noted.size() ? noted[noted.size() - newerOnes] : nextAge_++;
    }

    // Empties the store and puts `kept` back, oldest first.
    void Rebuild(const std::vector<StoredCookie>& kept) {
        std::vector<std::string> lines;
        lines.reserve(kept.size());
        for (const StoredCookie& cookie : kept) {
            lines.push_back(cookie.line);
        }
        Replace(lines);
    }

    std::vector<std::string> Lines() {
        curl_slist* raw = nullptr;
        if (curl_->easyGetinfo(lister_.get(), CURLINFO_COOKIELIST, &raw) != CURLE_OK) {
            return {};
        }
        // libcurl hands the list over to the caller, so it needs an owner before anything else can
        // throw.
        const curl::Slist list(raw);
        std::vector<std::string> lines;
        for (const curl_slist* item = list.get(); item != nullptr; item = item->next) {
            lines.emplace_back(item->data);
        }
        return lines;
    }

    void Replace(const std::vector<std::string>& lines) {
        // "ALL" is libcurl's command to erase every cookie; any other text here is a cookie line
        // to add.
        curl_->easySetopt(lister_.get(), CURLOPT_COOKIELIST, "ALL");
        for (const std::string& line : lines) {
            curl_->easySetopt(lister_.get(), CURLOPT_COOKIELIST, line.c_str());
        }
    }

    // libcurl calls this around its use of shared data, including calls made through `lister_`.
    // Code holding one of these mutexes must therefore not call libcurl on the share, or it would
    // wait for itself. The access kind is ignored: readers exclude each other too.
    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<CookieStore*>(self)->MutexFor(data).lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<CookieStore*>(self)->MutexFor(data).unlock();
    }
    std::mutex& MutexFor(curl_lock_data data) {
        // Values past the known ones share the last mutex, which is why the array has one element
        // more than CURL_LOCK_DATA_LAST.
        return mutexes_[std::min<std::size_t>(static_cast<std::size_t>(data), CURL_LOCK_DATA_LAST)];
    }

    const curl::Functions* curl_ = curl::Library();
    std::array<std::mutex, CURL_LOCK_DATA_LAST + 1> mutexes_;
    curl::Share share_;
    curl::Easy lister_;
    std::mutex boundMutex_;
    std::map<std::string, std::uint64_t> ages_;
    // The numbers of the Set-Cookie lines noted per host since the last listing, in order.
    std::map<std::string, std::vector<std::uint64_t>> noted_;
    // Never reset, so ages given out after different listings can still be compared.
    std::uint64_t nextAge_ = 0;
    std::size_t estimatedTotal_ = 0;
    std::map<std::string, std::size_t> estimatedPerHost_;
};

CookieStore& Store() {
    static CookieStore store;
    return store;
}

}  // namespace

std::optional<StoredCookie> ParseCookieLine(std::string_view line) {
    const std::vector<std::string_view> fields = Split(line, '\t');
    if (fields.size() != 7) {
        return std::nullopt;
    }
    std::string_view domain = fields[0];
    // The prefix has to go before HostKey() looks for the leading dot: "#HttpOnly_.example.com"
    // becomes "example.com". `line` keeps it, so the cookie is still HttpOnly after a rewrite.
    if (domain.starts_with(kHttpOnlyPrefix)) {
        domain.remove_prefix(kHttpOnlyPrefix.size());
    }
    StoredCookie cookie;
    cookie.line = std::string(line);
    cookie.host = HostKey(domain);
    cookie.path = std::string(fields[2]);
    cookie.name = std::string(fields[5]);
    cookie.nameAndValueBytes = fields[5].size() + fields[6].size();
    return cookie;
}

std::vector<StoredCookie> CookiesWithinLimits(std::vector<StoredCookie> cookies,
                                              const CookieLimits& limits) {
    // Oversized cookies go first, so they take no place from others under either limit.
    std::erase_if(cookies, [&limits](const StoredCookie& cookie) {
        return cookie.nameAndValueBytes > limits.largestNameAndValue;
    });
    std::stable_sort(cookies.begin(), cookies.end(),
                     [](const StoredCookie& a, const StoredCookie& b) { return a.age > b.age; });
    std::map<std::string, std::size_t> perHost;
    std::vector<StoredCookie> kept;
    for (StoredCookie& cookie : cookies) {
        // Goes from newest to oldest: of 52 cookies of one host with ages 0 to 51, those aged 0
        // and 1 are dropped, without using up any of the total.
        if (kept.size() < limits.total && ++perHost[cookie.host] <= limits.perHost) {
            kept.push_back(std::move(cookie));
        }
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}

std::string CookieHost(std::string_view setCookieValue, std::string_view answeringHost) {
    std::string host = HostKey(answeringHost);
    const std::vector<std::string_view> parts = Split(setCookieValue, ';');
    // Part 0 is the cookie's own name and value, so a cookie named "domain" is not taken for the
    // attribute. The last Domain wins, and an empty one leaves the host as it was.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string attribute = TrimBlanks(parts[i]);
        if (LowerAscii(attribute.substr(0, 7)) == "domain=" && attribute.size() > 7) {
            host = HostKey(TrimBlanks(std::string_view(attribute).substr(7)));
        }
    }
    return host;
}

// The store keeps ownership of the handle; callers attach it to their transfers but must not free
// it.
CURLSH* SharedCookieStore() {
    return Store().Share();
}

void NoteCookiesSet(const std::vector<std::string>& hosts) {
    Store().NoteSet(hosts);
}

std::vector<std::string> SharedCookieLines() {
    return Store().Snapshot();
}

void RestoreSharedCookies(const std::vector<std::string>& lines) {
    Store().Restore(lines);
}

}  // namespace varnel
