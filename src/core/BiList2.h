// eBiList2: a doubly linked list; each item is its own allocation holding the
// previous item, the next item and the value.
#pragma once

template <class T>
class eBiList2 {
public:
    struct Item {
        Item* prev;
        Item* next;
        T value;
    };

    Item* head = nullptr;
    Item* tail = nullptr;

    eBiList2() = default;
    eBiList2(const eBiList2&) = delete;
    eBiList2& operator=(const eBiList2&) = delete;
    ~eBiList2()
    {
        while (head) {
            Item* next = head->next;
            delete head;
            head = next;
        }
        tail = nullptr;
    }

    // The new item becomes the head; in an empty list it is also the tail.
    Item* insertBeforeHead(const T& value)
    {
        Item* item = new Item{nullptr, head, value};
        if (head)
            head->prev = item;
        else
            tail = item;
        head = item;
        return item;
    }
};
