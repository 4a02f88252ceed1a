// Scrolls the window to the bottom of the page. A page that loads more members on its window's
// scroll event hears no event when it is too short to scroll (its rows do not fill the window
// yet) or while nothing of it is on screen (its scroll events wait for a frame that is never
// drawn). Only then is the event sent by hand: a page already at its end hears nothing more, as
// when a person scrolls there.
(function (onScreen) {
    if (!document.body) return;
    var before = window.scrollY;
    window.scrollTo(0, document.body.scrollHeight);
    if (!onScreen || document.hidden || window.scrollY !== before ||
        document.documentElement.scrollHeight <= window.innerHeight) {
        window.dispatchEvent(new Event("scroll"));
    }
})
