/*
 * Keeps a list of partners for each proxy beside Bullet's hashed pair cache, so that work on one
 * proxy's pairs walks its own list, not the whole pair array. The lists share the pool m_links:
 * the collision object's user index 3 holds the first link, so nothing else may write it. A pair
 * sits in both proxies' lists, which change only when the base cache's pair count does.
 */
#include "engine/physics/ProxyPairCache.h"

namespace engine {

// The broadphase offers every overlap it sees again each step: most are pairs it has already.
btBroadphasePair* ProxyPairCache::addOverlappingPair(btBroadphaseProxy* proxy0,
                                                     btBroadphaseProxy* proxy1) {
    const int before = btHashedOverlappingPairCache::getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(proxy0, proxy1);
    // An unchanged count means the pair was already there or was refused; linking it anyway would
    // leave duplicate or stray partners.
    if (btHashedOverlappingPairCache::getNumOverlappingPairs() != before) {
        Add(proxy0, proxy1);
        Add(proxy1, proxy0);
    }
    return pair;
}

void* ProxyPairCache::removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                            btDispatcher* dispatcher) {
    const int before = btHashedOverlappingPairCache::getNumOverlappingPairs();
    void* info = btHashedOverlappingPairCache::removeOverlappingPair(proxy0, proxy1, dispatcher);
    if (btHashedOverlappingPairCache::getNumOverlappingPairs() != before) {
        Drop(proxy0, proxy1);
        Drop(proxy1, proxy0);
    }
    return info;
}

// Bullet frees the algorithms of the proxy's pairs walking the array from its start.
void ProxyPairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    btBroadphasePair* pairs = getOverlappingPairArrayPtr();
    // Cleaning leaves the pairs in the array, so positions hold and each search can go on past the
    // last one.
    for (int i = FirstPairAfter(proxy, None); i != None; i = FirstPairAfter(proxy, i)) {
        cleanOverlappingPair(pairs[i], dispatcher);
    }
}

// Bullet's walk removes the first of the proxy's pairs, whose place the last pair of the array
// takes, and goes on from that place: it always removes the proxy's pair nearest the start.
void ProxyPairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy,
                                                           btDispatcher* dispatcher) {
    // Searches from the start each time, as a removal moves the last pair. With pairs at 2, 5 and
    // 9 (the last), removing 2 puts 9 in its place, so 2 comes next, then 5.
    for (int i = FirstPairAfter(proxy, None); i != None; i = FirstPairAfter(proxy, None)) {
        const btBroadphasePair& pair = getOverlappingPairArrayPtr()[i];
        const int before = getNumOverlappingPairs();
        removeOverlappingPair(pair.m_pProxy0, pair.m_pProxy1, dispatcher);
        // A pair that stays would be found again forever.
        if (getNumOverlappingPairs() == before) {
            break;
        }
    }
}

int ProxyPairCache::PartnerCount(const btBroadphaseProxy* proxy) const {
    int count = 0;
    for (int l = ObjectOf(proxy).getUserIndex3(); l != None;
         l = m_links[static_cast<size_t>(l)].next) {
        ++count;
    }
    return count;
}

void ProxyPairCache::Add(const btBroadphaseProxy* proxy, btBroadphaseProxy* partner) {
    int link = m_freeLink;
    if (link == None) {
        link = static_cast<int>(m_links.size());
        m_links.push_back({});
    } else {
        m_freeLink = m_links[static_cast<size_t>(link)].next;
    }
    btCollisionObject& o = ObjectOf(proxy);
    // The new link goes in front, so the old head must be read before it is replaced.
    m_links[static_cast<size_t>(link)] = {partner, o.getUserIndex3()};
    o.setUserIndex3(link);
}

void ProxyPairCache::Drop(const btBroadphaseProxy* proxy, const btBroadphaseProxy* partner) {
    btCollisionObject& o = ObjectOf(proxy);
    int before = None;
    for (int l = o.getUserIndex3(); l != None;
         before = l, l = m_links[static_cast<size_t>(l)].next) {
        Link& link = m_links[static_cast<size_t>(l)];
        if (link.partner != partner) {
            continue;
        }
        if (before == None) {
            o.setUserIndex3(link.next);
        } else {
            m_links[static_cast<size_t>(before)].next = link.next;
        }
        // Overwrites next, so the list must be joined around the link first.
        link = {nullptr, m_freeLink};
        m_freeLink = l;
        return;
    }
}

// Links are in no array order, so the whole list is searched for the lowest position above after:
// with 7, 3 and 5, after 3 gives 5. Starting from None relies on it being below every index.
int ProxyPairCache::FirstPairAfter(btBroadphaseProxy* proxy, int after) {
    const btBroadphasePair* pairs = getOverlappingPairArrayPtr();
    int best = None;
    for (int l = ObjectOf(proxy).getUserIndex3(); l != None;
         l = m_links[static_cast<size_t>(l)].next) {
        if (const btBroadphasePair* pair =
                findPair(proxy, m_links[static_cast<size_t>(l)].partner)) {
            const int i = static_cast<int>(pair - pairs);
            if (i > after && (best == None || i < best)) {
                best = i;
            }
        }
    }
    return best;
}

}  // namespace engine
