// What every way of typing a text shares: the text's characters, the key symbol each character
// is typed as, and the rule that a text asked for while another is being typed (a wait inside
// lets events in) follows it.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

// The characters of a UTF-16 text; lone surrogates are left out.
std::vector<char32_t> CodePointsOf(std::u16string_view text);

// The key symbol of a character: Return, Tab, BackSpace and Escape for their control characters,
// Latin-1 directly, the others in the Unicode range (0x01000000 + code point).
unsigned long KeySymOf(char32_t c);

class TypingQueue {
public:
    // Types text with typeOne, then every text queued meanwhile; typeOne's result for text. A call
    // made while a text is being typed queues its text and returns true.
    template <typename TypeOne>
    bool Type(std::u16string_view text, TypeOne&& typeOne)
    {
        if (typing) {
            queued.emplace_back(text);
            return true;
        }
        typing = true;
        const bool result = typeOne(text);
        while (!queued.empty()) {
            const std::u16string next = std::move(queued.front());
            queued.pop_front();
            typeOne(next);
        }
        typing = false;
        return result;
    }

private:
    bool typing = false;
    std::deque<std::u16string> queued;
};
