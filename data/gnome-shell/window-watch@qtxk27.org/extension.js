// Tells the QTX-K27 configuration tool (org.qtxk27.Configurator on the session bus) the process
// of each new window, for its per-program mouse profiles. Nothing is sent when the tool does not
// run: the call never starts it.
const { Gio, GLib } = imports.gi;

let createdHandler = 0;

function report(window) {
    const pid = window.get_pid();
    if (pid <= 0)
        return;
    Gio.DBus.session.call('org.qtxk27.Configurator', '/org/qtxk27/WindowWatch', 'org.qtxk27.WindowWatch',
        'WindowCreated', new GLib.Variant('(u)', [pid]), null, Gio.DBusCallFlags.NO_AUTO_START, -1, null, null);
}

function init() {
}

function enable() {
    createdHandler = global.display.connect('window-created', (display, window) => report(window));
}

function disable() {
    if (createdHandler)
        global.display.disconnect(createdHandler);
    createdHandler = 0;
}
