// Empty: drive_page.mjs runs chrome.tabs.setZoom in this worker, which has the tabs permission.
