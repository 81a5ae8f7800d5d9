#include "ctl/ctl_options.h"

#include <cerrno>
#include <cstdlib>

bool ParseNumber(const std::string& text, long min, long max, long& value)
{
    if (text.empty() || text.size() > 12)
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old error would reject a good
    // number.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The end pointer must reach the end of the text: "12x" stops at the x and is refused.
    if (errno != 0 || end != text.c_str() + text.size() || v < min || v > max)
        return false;
    value = v;
    return true;
}

bool ParseCtlArguments(const std::vector<std::string>& arguments, CtlRequest& request,
                       std::string& error)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "-h" || a == "--help") {
            request.help = true;
        } else if (a == "--version") {
            request.version = true;
        } else if (a == "--fn") {
            request.fnLayer = true;
        } else if (a == "--json") {
            request.json = true;
        } else if (a == "-y" || a == "--yes") {
            request.yes = true;
        } else if (a == "-d" || a == "--device" || a.rfind("--device=", 0) == 0) {
            std::string value;
            if (a.size() > 9 && a[8] == '=') {
                value = a.substr(9);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                error = a + " needs a number";
                return false;
            }
            long n = 0;
            if (!ParseNumber(value, 0, 31, n)) {
                error = "-d takes a mouse number 0-31, not \"" + value + "\"";
                return false;
            }
            request.device = static_cast<int>(n);
        } else if (a == "--") {
            request.words.insert(request.words.end(), arguments.begin() + long(i) + 1, arguments.end());
            break;
        } else if (a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9')) {
            error = "unknown option " + a;
            return false;
        } else {
            request.words.push_back(a);
        }
    }
    return true;
}
