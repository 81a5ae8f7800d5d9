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

// A way of typing texts into the focused window that a compositor offers: the queue and the count
// of characters left out are common; typeOne types one text.
class CompositorTyper {
public:
    virtual ~CompositorTyper() = default;
    // The compositor offers this way of typing.
    virtual bool available() const = 0;
    // Types every character of text (UTF-16; lone surrogates are skipped). False when characters
    // were left out; a text asked for while another is typed follows it.
    bool TypeText(std::u16string_view text)
    {
        if (!available())
            return false;
        return queue.Type(text, [this](std::u16string_view next) { return typeOne(next); });
    }
    // Characters of the last text that did not reach the compositor.
    int droppedCharacters() const { return dropped; }

protected:
    virtual bool typeOne(std::u16string_view text) = 0;
    int dropped = 0;

private:
    TypingQueue queue;
};
