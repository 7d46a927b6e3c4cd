// The page as an app on a home screen: the service worker beside it keeps the
// pages for play with no network. It registers only where the page is served:
// opened from disk, the page plays as it is.
"use strict";
(() => {
    const served = location.protocol === 'https:' || location.protocol === 'http:';
    if (!served || !('serviceWorker' in navigator)) return;
    window.addEventListener('load', () => {
        navigator.serviceWorker.register('gloz4-sw.js').catch((e) => console.warn(`Gloz IV cannot be kept for offline play: ${e.message}`));
    });
})();
