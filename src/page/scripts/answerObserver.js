// Installed in the member page before its own scripts run: it hears the page's own requests to
// the member service, by XMLHttpRequest or fetch, and tells the program what each answer said,
// the members it brought among it. It sends nothing itself and changes nothing the page sees.
(function () {
    "use strict";
    var MARK = "\u0001orvanta-service-answer ";
    var LISTS = { "/cgi-bin/qun_mgr/search_group_members": "members",
                  "/cgi-bin/qun_mgr/get_group_list": "groups" };
    // Taken now, so that a page that replaces the console later does not silence the observer.
    var tell = console.debug.bind(console);
    // Names this document, so that the program drops what an earlier one loaded.
    var DOCUMENT = Date.now().toString(36) + Math.random().toString(36).slice(2);

    function listOf(url) {
        try {
            return LISTS[new URL(url, location.href).pathname] || null;
        } catch (e) {
            return null;
        }
    }

    // The request's fields, from its address and its form or JSON body.
    function fieldsOf(url, body) {
        var fields = {};
        function take(params) {
            params.forEach(function (value, key) {
                if (!(key in fields)) fields[key] = String(value);
            });
        }
        try { take(new URL(url, location.href).searchParams); } catch (e) {}
        if (typeof body === "string") {
            var text = body.trim();
            if (text.charAt(0) === "{") {
                try {
                    var object = JSON.parse(text);
                    for (var key in object) fields[key] = String(object[key]);
                } catch (e) {}
            } else {
                take(new URLSearchParams(text));
            }
        } else if (body instanceof URLSearchParams ||
                   (typeof FormData !== "undefined" && body instanceof FormData)) {
            take(body);
        }
        return fields;
    }

    // A whole number the service sent as a number or as a text of digits; anything else is none.
    function whole(value) {
        if (typeof value === "string" ? value.trim() === "" : typeof value !== "number") return null;
        var number = Number(value);
        return isFinite(number) ? Math.trunc(number) : null;
    }

    function fieldsHeard(list, asked) {
        return { list: list, group: asked.gc || asked.gid || asked.group_id || "",
                 st: whole(asked.st), end: whole(asked.end), doc: DOCUMENT };
    }

    function later(heard) {
        setTimeout(function () { tell(MARK + JSON.stringify(heard)); }, 0);
    }

    // A request on its way: an earlier answer for the same members no longer stands.
    function reportAsked(list, asked) {
        var heard = fieldsHeard(list, asked);
        heard.pending = true;
        later(heard);
    }

    // The fields of a member that the program reads, as the service sent them; the rest of the
    // answer's member stays with the page.
    function memberOf(member) {
        if (member === null || typeof member !== "object") member = {};
        var lv = member.lv !== null && typeof member.lv === "object" ? member.lv : {};
        return { uin: member.uin, role: member.role, nick: member.nick, card: member.card,
                 g: member.g, qage: member.qage, join_time: member.join_time,
                 last_speak_time: member.last_speak_time, level: lv.level, point: lv.point,
                 flag: member.flag };
    }

    var ROLES = ["create", "manage", "join"];

    // The group list names each group under the account's role in it: the groups it created,
    // those it manages and those it only joined. A role with no list is a role without groups;
    // an answer without any of the lists is no group list, and forgets nobody's role.
    function groupsOf(answer) {
        var groups = [];
        var listed = ROLES.filter(function (role) { return Array.isArray(answer[role]); });
        listed.forEach(function (role) {
            answer[role].forEach(function (group) {
                if (group === null || typeof group !== "object") return;
                var number = group.gc !== undefined && group.gc !== null ? group.gc : group.gid;
                if (number === undefined || number === null) return;
                groups.push({ gc: String(number),
                              gn: group.gn === undefined || group.gn === null ? "" : String(group.gn),
                              role: role });
            });
        });
        return listed.length ? groups : null;
    }

    // The service's code, "ec" or else "errcode". An answer with neither that holds the list
    // asked for speaks for itself, as one without an error.
    function codeOf(list, answer) {
        var code = whole(answer.ec);
        if (code === null) code = whole(answer.errcode);
        if (code === null) {
            var holds = list === "members" ? Array.isArray(answer.mems)
                : ROLES.some(function (role) { return Array.isArray(answer[role]); });
            if (holds) code = 0;
        }
        return code;
    }

    // `status` is the HTTP status of an answer that came, and 0 for a request that failed on its
    // way or an answer that could not be read: a login page or an error page in place of the
    // service's JSON is an answer all the same.
    function report(list, asked, answer, status) {
        if (typeof answer === "string") {
            // A byte-order mark before the JSON is no part of it.
            try { answer = JSON.parse(answer.replace(/^\uFEFF/, "")); } catch (e) { answer = null; }
        }
        var ok = answer !== null && typeof answer === "object" && !Array.isArray(answer);
        var code = ok ? codeOf(list, answer) : null;
        var heard = fieldsHeard(list, asked);
        heard.status = status || null;
        heard.ec = code;
        heard.em = ok && answer.em !== undefined && answer.em !== null ? String(answer.em) : "";
        heard.count = ok ? whole(answer.count) : null;
        heard.returned = ok && Array.isArray(answer.mems) ? answer.mems.length : 0;
        if (ok && list === "members") {
            heard.mems = Array.isArray(answer.mems) ? answer.mems.map(memberOf) : [];
        }
        var groups = ok && list === "groups" && code === 0 ? groupsOf(answer) : null;
        if (groups) heard.groups = groups;
        // After the page's own handlers of the answer, so that its rows are in by then.
        later(heard);
    }

    var addresses = new WeakMap();
    var open = XMLHttpRequest.prototype.open;
    var send = XMLHttpRequest.prototype.send;
    XMLHttpRequest.prototype.open = function (method, url) {
        addresses.set(this, String(url));
        return open.apply(this, arguments);
    };
    XMLHttpRequest.prototype.send = function (body) {
        var url = addresses.get(this), list = url ? listOf(url) : null;
        if (list) {
            var asked = fieldsOf(url, body), request = this;
            reportAsked(list, asked);
            request.addEventListener("loadend", function () {
                if (request.readyState !== 4) return;
                // A request that failed on its way (status 0) is told as an unreadable answer.
                var type = request.responseType;
                var readable = request.status !== 0 && (type === "" || type === "text" || type === "json");
                report(list, asked, !readable ? null
                                    : type === "json" ? request.response : request.responseText,
                       readable ? request.status : 0);
            });
        }
        return send.apply(this, arguments);
    };

    // The fields of a fetch's request: from its options' body, else from the Request given.
    function requestBody(input, init) {
        if (init && init.body !== undefined && init.body !== null) {
            var body = init.body;
            return typeof Blob !== "undefined" && body instanceof Blob ? body.text() : body;
        }
        if (typeof Request !== "undefined" && input instanceof Request) {
            var type = input.headers.get("Content-Type") || "";
            // Taken before the page's fetch reads the body; a form body is read as a form.
            var copy = input.clone();
            return /multipart\/form-data/i.test(type) ? copy.formData() : copy.text();
        }
        return null;
    }

    if (typeof window.fetch === "function") {
        var fetch = window.fetch;
        window.fetch = function (input, init) {
            var url = typeof input === "string" || input instanceof URL ? String(input)
                                                                        : input && input.url;
            var list = url ? listOf(url) : null;
            if (!list) return fetch.apply(this, arguments);

            var body = null;
            try { body = requestBody(input, init); } catch (e) {}
            var answered = fetch.apply(this, arguments);
            var asked = Promise.resolve(body).catch(function () { return null; })
                .then(function (body) {
                    var fields = fieldsOf(url, body);
                    reportAsked(list, fields);
                    return fields;
                });
            // This reaction is the answer's first: it runs before the page's own "await" or
            // "then", which come after this call returns, so the copy is taken while the body
            // is still unread. The page gets the very promise fetch gave, neither wrapped nor
            // delayed.
            var read = answered.then(function (response) {
                return response.clone().text().then(function (text) {
                    return { text: text, status: response.status };
                });
            });
            Promise.all([asked, read.catch(function () { return null; })])
                .then(function (both) {
                    var answer = both[1] || { text: null, status: 0 };
                    report(list, both[0], answer.text, answer.status);
                })
                .catch(function () {});
            return answered;
        };
    }
})();
