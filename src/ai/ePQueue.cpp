#include "ai/ePQueue.h"

namespace {
// g stays below 15 × 65,536 and h below 1,024 on a 256 × 256 map: the sum
// cannot overflow.
int32_t key(const eAstarNode* n) { return n->g + n->h; }
} // namespace

void ePQueue::put(eAstarNode* node)
{
    node->next = nullptr;
    const int32_t k = key(node);
    eAstarNode** link = &head;
    while (*link && k > key(*link))
        link = &(*link)->next;
    node->next = *link;
    *link = node;
}

eAstarNode* ePQueue::get()
{
    eAstarNode* n = head;
    head = n->next;
    return n;
}
