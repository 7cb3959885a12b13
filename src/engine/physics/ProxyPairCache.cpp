#include "engine/physics/ProxyPairCache.h"

namespace engine {

btBroadphasePair* ProxyPairCache::addOverlappingPair(btBroadphaseProxy* proxy0,
                                                     btBroadphaseProxy* proxy1) {
    const int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(proxy0, proxy1);
    if (getNumOverlappingPairs() != before) {
        Add(proxy0, proxy1);
        Add(proxy1, proxy0);
    }
    return pair;
}

void* ProxyPairCache::removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                            btDispatcher* dispatcher) {
    const int before = getNumOverlappingPairs();
    void* info = btHashedOverlappingPairCache::removeOverlappingPair(proxy0, proxy1, dispatcher);
    if (getNumOverlappingPairs() != before) {
        Drop(proxy0, proxy1);
        Drop(proxy1, proxy0);
    }
    return info;
}

// Bullet frees the algorithms of the proxy's pairs walking the array from its start.
void ProxyPairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    btBroadphasePair* pairs = getOverlappingPairArrayPtr();
    for (int i = FirstPairAfter(proxy, None); i != None; i = FirstPairAfter(proxy, i)) {
        cleanOverlappingPair(pairs[i], dispatcher);
    }
}

// Bullet's walk removes the first of the proxy's pairs, whose place the last pair of the array
// takes, and goes on from that place: it always removes the proxy's pair nearest the start.
void ProxyPairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy,
                                                           btDispatcher* dispatcher) {
    for (int i = FirstPairAfter(proxy, None); i != None; i = FirstPairAfter(proxy, None)) {
        const btBroadphasePair& pair = getOverlappingPairArrayPtr()[i];
        const int before = getNumOverlappingPairs();
        removeOverlappingPair(pair.m_pProxy0, pair.m_pProxy1, dispatcher);
        if (getNumOverlappingPairs() == before) {
            break;
        }
    }
    m_first.remove(btHashPtr(proxy));
}

int ProxyPairCache::PartnerCount(const btBroadphaseProxy* proxy) const {
    int count = 0;
    if (const int* first = m_first.find(btHashPtr(proxy))) {
        for (int l = *first; l != None; l = m_links[static_cast<size_t>(l)].next) {
            ++count;
        }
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
    int* first = m_first.find(btHashPtr(proxy));
    m_links[static_cast<size_t>(link)] = {partner, first ? *first : None};
    if (first) {
        *first = link;
    } else {
        m_first.insert(btHashPtr(proxy), link);
    }
}

void ProxyPairCache::Drop(const btBroadphaseProxy* proxy, const btBroadphaseProxy* partner) {
    int* at = m_first.find(btHashPtr(proxy));
    while (at && *at != None) {
        Link& l = m_links[static_cast<size_t>(*at)];
        if (l.partner == partner) {
            const int gone = *at;
            *at = l.next;
            l = {nullptr, m_freeLink};
            m_freeLink = gone;
            return;
        }
        at = &l.next;
    }
}

int ProxyPairCache::FirstPairAfter(btBroadphaseProxy* proxy, int after) {
    const int* first = m_first.find(btHashPtr(proxy));
    if (!first) {
        return None;
    }
    const btBroadphasePair* pairs = getOverlappingPairArrayPtr();
    int best = None;
    for (int l = *first; l != None; l = m_links[static_cast<size_t>(l)].next) {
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
