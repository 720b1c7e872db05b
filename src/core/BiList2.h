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

        // Archive record: the previous and the next item, each in list-item
        // form, then the value.
        template <class Archive>
        friend Archive& operator<<(Archive& ar, Item& item)
        {
            ar.serializePtr(item.prev);
            ar.serializePtr(item.next);
            ar << item.value;
            return ar;
        }
    };

    Item* head = nullptr;
    Item* tail = nullptr;

    eBiList2() = default;
    eBiList2(const eBiList2&) = delete;
    eBiList2& operator=(const eBiList2&) = delete;
    ~eBiList2() { clear(); }

    // Deletes every item.
    void clear()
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
